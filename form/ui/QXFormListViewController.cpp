#include "form/ui/QXFormListViewController.h"

#include "form/model/QXFormDataProcessor.h"
#include "form/ui/screen/QXFormDataViewController.h"
#include "foundation/QXBaseModel.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/QXRoleActionModel.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"

using namespace qx;

namespace {

constexpr double rowHeight = 60;

std::string textOf(const Value& value)
{
    if (value.isNoneOrNull() || value.isContainer())
        return {};
    return value.isString() ? value.asString() : value.description();
}

} // namespace

QXFormListViewController::QXFormListViewController()
{
    setIsNeedCancelAllRequest(*this, false);
}

std::shared_ptr<QXFormDataProcessor> QXFormListViewController::dataProcessor()
{
    if (!m_dataProcessor) {
        m_dataProcessor = QXFormDataProcessor::create();
        m_dataProcessor->setFormTplId(m_formTplId);
        m_dataProcessor->setDefaultQueryKey(m_defaultQueryKey.isArray() ? m_defaultQueryKey : Value::array());
    }
    return m_dataProcessor;
}

void QXFormListViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(QXColorMaker::greenF7F7F7WithAlpha(1));
    auto bar = customNavigationBar(*this);
    if (!bar) {
        bar = QXUIFactory::addCustomNavigationBarFormViewController(*this);
        setCustomNavigationBar(*this, bar);
    }
    if (!tableView(*this) && isNeedTableView(*this))
        bar->addTabelViewAndSetTabelViewDelegate(*this);
    if (auto table = tableView(*this)) {
        table->setTableFooterView(std::make_shared<View>());
        if (table->contentOffset().y == 0)
            table->setContentOffset(Point(0, -table->contentInset().top));
    }
    if (!navigationController()) {
        std::weak_ptr<ViewController> weakSelf = weak_from_this();
        bar->setLeftButton(QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), std::string("icon_close_filter"), std::nullopt, std::nullopt,
            std::nullopt, EdgeInsets { 0, -5, 0, 5 }, this, [weakSelf](Control&) {
                if (auto self = weakSelf.lock())
                    self->dismissViewControllerAnimated(true);
            }));
    }
    bar->showProgress();
    loadFirstPage();
}

void QXFormListViewController::loadFirstPage()
{
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    dataProcessor()->loadFormInstanceListDataWithFinishedBlock([weakSelf](bool success, const Value&) {
        auto self = std::static_pointer_cast<QXFormListViewController>(weakSelf.lock());
        if (!self)
            return;
        if (auto bar = customNavigationBar(*self))
            bar->hideProgress();
        if (!success)
            return;
        self->m_haveLoadData = true;
        self->m_rows.clear();
        for (auto& row : self->dataProcessor()->listModelArray().items())
            self->m_rows.push_back(QXBaseModel::modelWithDicData<QXFormListCellModel>(row));
        self->createUI();
        if (auto table = tableView(*self))
            table->reloadData();
    });
}

void QXFormListViewController::createUI()
{
    auto bar = customNavigationBar(*this);
    if (!bar || m_isForChoose)
        return;
    auto rights = dataProcessor()->tplRoleActionModel();
    if (!rights || !rights->myC())
        return;
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    bar->setRightButton(QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), std::string("icon_create"), std::nullopt, std::nullopt, std::nullopt,
        EdgeInsets { 0, 5, 0, -5 }, this, [weakSelf](Control& sender) {
            auto protect = sender.shared_from_this();
            sender.setUserInteractionEnabled(false);
            if (auto self = std::static_pointer_cast<QXFormListViewController>(weakSelf.lock()))
                self->createNewForm();
            sender.setUserInteractionEnabled(true);
        }));
}

void QXFormListViewController::createNewForm()
{
    auto* navigation = navigationController();
    if (!navigation)
        return;
    auto screen = std::make_shared<QXFormDataViewController>();
    screen->setTitle("新建" + title());
    screen->setFormTplId(m_formTplId);
    screen->setRoleActionModel(dataProcessor()->tplRoleActionModel());
    screen->setDataProcessor(dataProcessor());
    navigation->pushViewController(screen, true);
}

void QXFormListViewController::openFormWithListModel(const std::shared_ptr<QXFormListCellModel>& row)
{
    auto* navigation = navigationController();
    if (!navigation || !row)
        return;
    auto screen = std::make_shared<QXFormDataViewController>();
    screen->setTitle(textOf(row->title()));
    screen->setFormTplId(m_formTplId);
    screen->setFormInstanceId(row->Id());
    screen->setFormListModel(row);
    screen->setRoleActionModel(dataProcessor()->tplRoleActionModel());
    screen->setDataProcessor(dataProcessor());
    navigation->pushViewController(screen, true);
}

long QXFormListViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    return static_cast<long>(m_rows.size());
}

std::optional<double> QXFormListViewController::tableViewHeightForRow(TableView&, const IndexPath&)
{
    return rowHeight;
}

std::shared_ptr<TableViewCell> QXFormListViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    auto cell = table.dequeueReusableCell("formListRow");
    if (!cell)
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "formListRow");
    if (static_cast<size_t>(indexPath.row) >= m_rows.size())
        return cell;
    auto& row = m_rows[static_cast<size_t>(indexPath.row)];
    std::string title = textOf(row->title());
    cell->textLabel()->setText(title.empty() ? textOf(row->Id()) : title);
    cell->textLabel()->setFont(Font::systemFontOfSize(15));
    cell->textLabel()->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    cell->detailTextLabel()->setText(textOf(row->createTime()));
    cell->detailTextLabel()->setFont(Font::systemFontOfSize(12));
    cell->detailTextLabel()->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
    cell->setBackgroundColor(Color::clearColor());
    return cell;
}

void QXFormListViewController::tableViewDidSelectRow(TableView& table, const IndexPath& indexPath)
{
    table.deselectRow(indexPath, false);
    if (static_cast<size_t>(indexPath.row) >= m_rows.size())
        return;
    auto row = m_rows[static_cast<size_t>(indexPath.row)];
    if (!m_isForChoose) {
        openFormWithListModel(row);
        return;
    }
    if (m_chooseDoneBlock)
        m_chooseDoneBlock(row);
    if (auto* navigation = navigationController(); navigation && navigation->viewControllers().size() > 1)
        navigation->popViewControllerAnimated(true);
    else
        dismissViewControllerAnimated(true);
}
