/*
 * Runs a choice in two steps in one table: first a product, then one of that product's positions.
 * Both steps use the screen's data source array, and m_isChoosePosition tells which kind of row it
 * holds, so array, flag and table reload have to change together. The loaded products are also
 * kept in m_allExperienceData, which lets the back button return to the first step without a new
 * request. The row of the chosen position is handed to the done block when the page is dismissed.
 */
#include "logon/QXExperienceViewController.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "logon/QXBlurredBackdrop.h"
#include "logon/QXExperienceTableViewCell.h"
#include "net/QXFailureAlert.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXSessionState.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/services/Analytics.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"

using namespace qx;

namespace {
constexpr const char* reuseIdentifier = "expReuseCellId";
}

QXExperienceViewController::QXExperienceViewController()
{
    m_backgroundImage = QXBlurredBackdrop::snapshotOfWindow();
    setIsHiddeNavigationBar(*this, true);
}

QXExperienceViewController::~QXExperienceViewController() = default;

void QXExperienceViewController::viewDidLoad()
{
    setIsHiddeNavigationBar(*this, false);
    // The backdrop goes in before the base call and before the fallback below, so a bar and table
    // added by either lie above the blur.
    QXBlurredBackdrop::addBackdrop(*view(), m_backgroundImage, true);
    ViewController::viewDidLoad();
    // The shared screen behaviour gives own screens their bar and table; where it is not
    // installed the list builds them itself.
    auto bar = customNavigationBar(*this);
    if (!bar) {
        bar = QXUIFactory::addCustomNavigationBarFormViewController(*this);
        setCustomNavigationBar(*this, bar);
    }
    // Checked apart from the bar, so a table that already exists is not added twice.
    if (!tableView(*this))
        bar->addTabelViewAndSetTabelViewDelegate(*this);

    m_isChoosePosition = false;
    m_chooseDic = Value::dictionary();
    getForExperienceTenants();
    bar->showProgress();

    if (auto table = tableView(*this)) {
        // The list starts under the 64-point bar, so its first row is never behind it.
        Size screen = Screen::mainScreen().size();
        table->setFrame(Rect(0, 64, screen.width, screen.height - 64));
        table->setSeparatorInset(EdgeInsets { 0, 80, 0, 0 });
        table->setSeparatorColor(QXColorMaker::grayD9D9D9WithAlpha(0.2));
        table->setBackgroundColor(Color::clearColor());
        table->setTableFooterView(nullptr);
    }

    auto close = std::make_shared<Button>(Rect(0, 20, 44, 44), ButtonType::Custom);
    close->setImage(ImageCatalog::named("icon_close_filter"));
    // The page holds the button through its bar and the button holds this action, so a strong
    // reference to the page would keep them all alive.
    close->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [](QXExperienceViewController& self, Control&) { self.backAction(); }));
    bar->setLeftButton(close);
}

void QXExperienceViewController::getForExperienceTenants()
{
    Value params = Value::dictionary({ { "action", "getForExperienceTenants" }, { "appName", "QXBPM" } });
    QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::dataEndpoint(QXSessionState::shared().baseUrlText()), params,
        qx::weakLambda(this, [](QXExperienceViewController& self, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            // Comes before the outcome is looked at, so a failed load ends the progress display
            // too.
            if (auto bar = customNavigationBar(self))
                bar->hideProgress();
            // A failed load leaves the list as it was and says why; the sender has told of a lost
            // connection or an unreadable answer.
            if (!outcome.success()) {
                QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
                return;
            }
            Value data = answer.envelope->data();
            // Data that is not an array becomes an empty list. The same value goes to the kept
            // copy and to the table's source, so the first step can be restored later.
            self.m_allExperienceData = data.isArray() ? data : Value::array();
            setDataSourceArray(self, self.m_allExperienceData);
            if (auto table = tableView(self))
                table->reloadData();
        }));
}

void QXExperienceViewController::backAction()
{
    // The button has two meanings: among the positions it goes one step back, among the products
    // it closes the page. The product name noted in m_chooseDic may stay, since the next product
    // tapped overwrites it.
    if (m_isChoosePosition) {
        setDataSourceArray(*this, m_allExperienceData);
        m_isChoosePosition = false;
        setTitle("请选择产品类型");
        if (auto table = tableView(*this))
            table->reloadData();
        return;
    }
    auto bar = customNavigationBar(*this);
    auto button = bar ? bar->leftButtonView() : nullptr;
    if (button)
        button->setUserInteractionEnabled(false);
    setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    dismissViewControllerAnimated(true);
    if (button)
        button->setUserInteractionEnabled(true);
}

long QXExperienceViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    Value rows = dataSourceArray(*this);
    // Gives 0 rows while the data source is not an array, so the table can ask before an answer
    // has come.
    return rows.isArray() ? static_cast<long>(rows.count()) : 0;
}

std::optional<double> QXExperienceViewController::tableViewHeightForRow(TableView&, const IndexPath&)
{
    // Rows grow with the screen's width: 70 points at 320, about 82 at 375.
    return Screen::mainScreen().size().width / 320 * 70;
}

std::shared_ptr<TableViewCell> QXExperienceViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    // The cast gives null both when no cell is waiting and when it is of another class; either way
    // a new one is made.
    auto cell = std::dynamic_pointer_cast<QXExperienceTableViewCell>(table.dequeueReusableCell(reuseIdentifier));
    if (!cell)
        cell = std::make_shared<QXExperienceTableViewCell>(TableViewCellStyle::Subtitle, reuseIdentifier);
    // The row index is used as it comes, so it has to stem from a count of the current array. This
    // is why each swap of the array is followed by a reload.
    cell->refreshUIWithData(dataSourceArray(*this).at(static_cast<size_t>(indexPath.row)), m_isChoosePosition);
    return cell;
}

void QXExperienceViewController::tableViewDidSelectRow(TableView& table, const IndexPath& indexPath)
{
    Value row = dataSourceArray(*this).at(static_cast<size_t>(indexPath.row));
    // The first tap only notes the product's name and swaps the rows; nothing is reported or
    // dismissed yet.
    if (!m_isChoosePosition) {
        m_chooseDic.set("TenantName", Value(row["DisplayName"].stringValue()));
        Value positions = row["Positions"];
        // A product without a "Positions" array leads to an empty second step, from which the back
        // button still returns.
        setDataSourceArray(*this, positions.isArray() ? positions : Value::array());
        m_isChoosePosition = true;
        setTitle("请选择要体验的岗位");
        table.reloadData();
        return;
    }
    // Product "A" and position "B" give "A - B". This text goes to the analytics event, while the
    // block receives the untouched row.
    m_chooseDic.set("Position", Value(m_chooseDic["TenantName"].stringValue() + " - " + row["Name"].stringValue()));
    Analytics::shared().event("FreeDemoTriedTimes", m_chooseDic);
    // The completion captures the block and the row instead of the page, so it works even if the
    // page is gone when the dismissal ends.
    auto done = m_chooseDoneBlock;
    dismissViewControllerAnimated(true, [done, row] {
        if (done)
            done(row);
    });
}
