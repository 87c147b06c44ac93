#include "report/query/QXFilterRender.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/QXSessionState.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportQueryModel.h"
#include "report/query/QXReportQueryTableViewCell.h"

using namespace qx;

namespace {

constexpr const char* queryCellIdentifier = "reuseQueryCell";
constexpr const char* choiceCellIdentifier = "reusePaoCell";

std::string textOf(const Value& value)
{
    return QXCommonUtil::checkNotNull(value) ? value.description() : std::string();
}

std::shared_ptr<Button> actionButton(const std::string& title, const char* image)
{
    auto button = std::make_shared<Button>();
    button->setBackgroundColor(Color::clearColor());
    button->setTitle(title);
    button->setTitleColor(QXColorMaker::gray171717WithAlpha(1));
    button->titleLabel()->setFont(Font::systemFontOfSize(14));
    button->setImage(ImageCatalog::named(image));
    return button;
}

} // namespace

std::shared_ptr<QXFilterRender> QXFilterRender::create()
{
    auto panel = std::make_shared<QXFilterRender>();
    panel->build();
    return panel;
}

QXFilterRender::QXFilterRender() = default;

QXFilterRender::~QXFilterRender()
{
    stopObservingKeyboard();
}

void QXFilterRender::setDataProcessor(std::weak_ptr<QXReportDataProcessor> processor)
{
    m_dataProcessor = std::move(processor);
    if (m_tableView)
        m_tableView->reloadData();
}

std::vector<std::shared_ptr<QXReportQueryModel>> QXFilterRender::reportQueryColumns() const
{
    auto processor = m_dataProcessor.lock();
    return processor ? processor->reportQueryColumns() : std::vector<std::shared_ptr<QXReportQueryModel>>();
}

void QXFilterRender::build()
{
    auto self = std::static_pointer_cast<QXFilterRender>(shared_from_this());
    setBackgroundColor(Color::whiteColor());

    m_tableView = std::make_shared<TableView>(bounds(), TableViewStyle::Plain);
    m_tableView->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    m_tableView->setBackgroundColor(Color::whiteColor());
    m_tableView->setDataSource(self);
    m_tableView->setTableDelegate(self);
    m_tableView->setContentInset(EdgeInsets { 0, 0, 60, 0 });
    m_tableView->setScrollIndicatorInsets(EdgeInsets { 0, 0, 0, -3 });
    m_tableView->registerCell(queryCellIdentifier, [](const std::string& identifier) {
        return std::make_shared<QXReportQueryTableViewCell>(TableViewCellStyle::Subtitle, identifier);
    });
    addSubview(m_tableView);

    m_bottomActionWindow = std::make_shared<View>();
    m_bottomActionWindow->setBackgroundColor(Color::whiteColor());
    m_bottomActionWindow->setCornerRadius(3);
    m_bottomActionWindow->setShadowColor(Color::blackColor());
    m_bottomActionWindow->setShadowOffset(Size(0, 0));
    m_bottomActionWindow->setShadowOpacity(1);
    m_bottomActionWindow->setShadowRadius(2);
    m_bottomActionWindow->setAlpha(0.95);
    addSubview(m_bottomActionWindow);

    std::weak_ptr<QXFilterRender> weakSelf = self;
    m_filterButton = actionButton("查询", "icon_report_filter");
    m_filterButton->addTarget(this, "filterBegin:", ControlEventTouchUpInside, [weakSelf](Control& sender) {
        if (auto self = weakSelf.lock())
            self->filterBegin(static_cast<Button&>(sender));
    });
    m_bottomActionWindow->addSubview(m_filterButton);
    m_divider = std::make_shared<View>();
    m_divider->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(0.8));
    m_bottomActionWindow->addSubview(m_divider);
    m_saveButton = actionButton("记住本次查询", "icon_report_save");
    m_saveButton->addTarget(this, "saveFilter:", ControlEventTouchUpInside, [weakSelf](Control& sender) {
        if (auto self = weakSelf.lock())
            self->saveFilter(static_cast<Button&>(sender));
    });
    m_bottomActionWindow->addSubview(m_saveButton);
    setNeedsLayout();
}

void QXFilterRender::layoutSubviews()
{
    Rect area = bounds();
    m_tableView->setFrame(area);
    double barWidth = area.size.width - 40;
    m_bottomActionWindow->setFrame(Rect(20, area.size.height - 15 - actionBarHeight, barWidth, actionBarHeight));
    double half = Screen::mainScreen().size().width / 2;
    m_filterButton->setFrame(Rect(0, 0, barWidth - half, actionBarHeight));
    m_divider->setFrame(Rect((barWidth - 0.5) / 2, (actionBarHeight - 15) / 2, 0.5, 15));
    m_saveButton->setFrame(Rect(half, 0, barWidth - half, actionBarHeight));
}

std::shared_ptr<TableView> QXFilterRender::selectMenuView()
{
    if (!m_selectMenuView) {
        auto self = std::static_pointer_cast<QXFilterRender>(shared_from_this());
        m_selectMenuView = std::make_shared<TableView>(Rect(), TableViewStyle::Plain);
        m_selectMenuView->setBackgroundColor(Color::whiteColor());
        m_selectMenuView->setSeparatorStyle(TableViewCellSeparatorStyle::None);
        m_selectMenuView->setCornerRadius(0.5);
        m_selectMenuView->setBorderWidth(0.5);
        m_selectMenuView->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(1));
        m_selectMenuView->setClipsToBounds(true);
        m_selectMenuView->setDataSource(self);
        m_selectMenuView->setTableDelegate(self);
        m_selectMenuView->registerCell(choiceCellIdentifier, [](const std::string& identifier) {
            auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, identifier);
            cell->textLabel()->setFont(Font::systemFontOfSize(14));
            cell->textLabel()->setTextColor(Color::fromRGB255(104, 104, 104));
            cell->setSelectionStyle(TableViewCellSelectionStyle::None);
            cell->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(1));
            cell->setBorderWidth(0.25);
            return cell;
        });
    }
    return m_selectMenuView;
}

std::shared_ptr<View> QXFilterRender::inputWindow()
{
    if (!m_inputWindow) {
        double width = frame().size.width;
        m_inputWindow = std::make_shared<View>(Rect(0, 0, width, 60));
        m_inputWindow->setBackgroundColor(Color::whiteColor());
        m_inputWindow->addSubview(inputDeclareLabel());
        m_inputWindow->addSubview(inputTextField());
    }
    return m_inputWindow;
}

std::shared_ptr<Label> QXFilterRender::inputDeclareLabel()
{
    if (!m_inputDeclareLabel) {
        m_inputDeclareLabel = std::make_shared<Label>(Rect(10, 5, frame().size.width - 20, 25));
        m_inputDeclareLabel->setBackgroundColor(Color::clearColor());
        m_inputDeclareLabel->setFont(Font::systemFontOfSize(14));
        m_inputDeclareLabel->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    }
    return m_inputDeclareLabel;
}

std::shared_ptr<TextField> QXFilterRender::inputTextField()
{
    if (!m_inputTextField) {
        m_inputTextField = QXUIFactory::textFieldWithFrame(Rect(5, 30, frame().size.width - 10, 28), "");
        m_inputTextField->setDelegate(std::static_pointer_cast<QXFilterRender>(shared_from_this()));
        // The return key also takes an empty text: it sets a condition back to its default and
        // saves a query under its default title.
        m_inputTextField->setEnablesReturnKeyAutomatically(false);
    }
    return m_inputTextField;
}

std::shared_ptr<View> QXFilterRender::dateSelectWindow()
{
    if (!m_dateSelectWindow) {
        double width = frame().size.width;
        m_dateSelectWindow = std::make_shared<View>(Rect(0, 0, width, 246));
        m_dateSelectWindow->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1));
        m_dateSelectWindow->addSubview(datePicker());
        auto cancel = QXUIFactory::buttonWithFrame(Rect(0, 0, 80, 30), Color::clearColor(), 0, 0, std::nullopt, "取消", Font::systemFontOfSize(16),
            QXColorMaker::gray171717WithAlpha(1), QXColorMaker::grayA3A3A3WithAlpha(1), this, qx::weakLambda(this, [](QXFilterRender& self, Control&) { self.cancelSelectDate(); }));
        auto done = QXUIFactory::buttonWithFrame(Rect(width - 80, 0, 80, 30), Color::clearColor(), 0, 0, std::nullopt, "确定", Font::systemFontOfSize(16),
            QXColorMaker::gray171717WithAlpha(1), QXColorMaker::grayA3A3A3WithAlpha(1), this, qx::weakLambda(this, [](QXFilterRender& self, Control&) { self.selectDateDone(); }));
        m_dateSelectWindow->addSubview(cancel);
        m_dateSelectWindow->addSubview(done);
    }
    return m_dateSelectWindow;
}

std::shared_ptr<DatePicker> QXFilterRender::datePicker()
{
    if (!m_datePicker) {
        m_datePicker = std::make_shared<DatePicker>(Rect(0, 30, frame().size.width, 216));
        m_datePicker->setBackgroundColor(Color::whiteColor());
        m_datePicker->setDatePickerMode(DatePickerMode::Date);
        m_datePicker->setDate(Date::now().startOfDay());
    }
    return m_datePicker;
}

std::shared_ptr<View> QXFilterRender::coverView() const
{
    if (!m_tap || !m_tap->view())
        return nullptr;
    return m_tap->view()->shared_from_this();
}

std::shared_ptr<View> QXFilterRender::overlayHost()
{
    std::shared_ptr<View> last;
    for (auto view = superview(); view; view = view->superview()) {
        if (view->viewController())
            return view;
        last = view;
    }
    return last ? last : shared_from_this();
}

void QXFilterRender::addCoverViewWithBackgroundColor(const Color& color)
{
    auto host = overlayHost();
    removeCover();
    auto cover = std::make_shared<View>(host->bounds());
    cover->setBackgroundColor(color);
    m_tap = std::make_shared<TapGestureRecognizer>();
    m_tap->setDelegate(std::static_pointer_cast<QXFilterRender>(shared_from_this()));
    cover->addGestureRecognizer(m_tap);
    host->addSubview(cover);
}

bool QXFilterRender::gestureRecognizerShouldBegin(GestureRecognizer&)
{
    endEdit();
    return true;
}

void QXFilterRender::removeCover()
{
    if (auto cover = coverView()) {
        m_retiredCover = cover;
        cover->removeFromSuperview();
    }
    if (m_tap) {
        m_tap->setDelegate({});
        m_retiredTap = std::move(m_tap);
    }
}

void QXFilterRender::endEdit()
{
    removeCover();
    if (m_inputTextField)
        m_inputTextField->resignFirstResponder();
    if (m_selectMenuView)
        m_selectMenuView->removeFromSuperview();
    if (m_dateSelectWindow)
        m_dateSelectWindow->removeFromSuperview();
}

void QXFilterRender::showSelectMenuViewForView(const std::shared_ptr<View>& anchor, double wantedHeight)
{
    auto host = overlayHost();
    Rect rect = host->convertRectFrom(anchor->frame(), anchor->superview().get());
    double x = rect.origin.x;
    double y = rect.origin.y;
    double width = rect.size.width;
    double height = rect.size.height;
    double roomBelow = host->bounds().size.height - y - height - 55;
    double roomAbove = y - 5;
    auto list = selectMenuView();
    Rect finalFrame;
    if (roomBelow > roomAbove) {
        list->setFrame(Rect(x, y + height, width, 0));
        finalFrame = Rect(x, y + height, width, std::min(wantedHeight, roomBelow));
    } else {
        double shown = std::min(wantedHeight, roomAbove);
        list->setFrame(Rect(x, y, width, 0));
        finalFrame = Rect(x, y - shown, width, shown);
    }
    list->reloadData();
    list->setContentOffset(Point(0, 0));
    addCoverViewWithBackgroundColor(Color::clearColor());
    host->addSubview(list);
    std::weak_ptr<TableView> weakList = list;
    View::animate(
        choiceListDuration, [list, finalFrame] { list->setFrame(finalFrame); }, [weakList](bool) {
        // The rows are placed for the list's final height once it has grown to it.
        if (auto list = weakList.lock()) {
            list->reloadData();
            list->layoutIfNeeded();
        } });
}

double QXFilterRender::overlayTop()
{
    // The screen's own bar stays in front of everything added to its view, so the input window
    // goes right under it rather than behind it.
    auto host = overlayHost();
    if (auto* controller = host->viewController()) {
        if (auto bar = customNavigationBar(*controller); bar && !bar->isHidden())
            return bar->frame().origin.y + bar->frame().size.height;
    }
    return 0;
}

void QXFilterRender::beginInput()
{
    addCoverViewWithBackgroundColor(QXColorMaker::gray171717WithAlpha(0.5));
    auto window = inputWindow();
    window->setFrame(Rect(0, overlayTop(), frame().size.width, window->frame().size.height));
    overlayHost()->addSubview(window);
    inputTextField()->becomeFirstResponder();
}

void QXFilterRender::showDatePickerWithDate(const Value& date)
{
    auto parsed = QXCommonUtil::dateFromString(textOf(date), "yyyy-MM-dd");
    // A condition without a date opens the picker on today at midnight, the time every date of a
    // condition carries.
    datePicker()->setDate(parsed ? parsed->startOfDay() : Date::now().startOfDay());
    addCoverViewWithBackgroundColor(QXColorMaker::gray171717WithAlpha(0.5));
    auto host = overlayHost();
    auto window = dateSelectWindow();
    window->setFrame(Rect(0, host->bounds().size.height - window->frame().size.height, frame().size.width, window->frame().size.height));
    host->addSubview(window);
}

void QXFilterRender::cancelSelectDate()
{
    endEdit();
}

void QXFilterRender::selectDateDone()
{
    auto day = QXCommonUtil::stringFromDate(datePicker()->date(), "yyyy-MM-dd");
    auto cell = m_editingCell.lock();
    auto subView = m_editingSubView.lock();
    if (day && cell && subView)
        cell->setValue(Value(*day + "T00:00:00"), Value(), subView);
    endEdit();
}

void QXFilterRender::stopObservingKeyboard()
{
    m_keyboardObserver.cancel();
}

void QXFilterRender::onKeyboardHide()
{
    if (m_inputWindow)
        m_inputWindow->removeFromSuperview();
    removeCover();
    stopObservingKeyboard();
}

bool QXFilterRender::textFieldShouldBeginEditing(TextField&)
{
    if (!m_keyboardObserver) {
        m_keyboardObserver = NotificationCenter::defaultCenter().subscribe(Keyboard::willHideNotification, qx::weakLambda(this, [](QXFilterRender& self, const Notification&) { self.onKeyboardHide(); }));
    }
    return true;
}

bool QXFilterRender::textFieldShouldReturn(TextField& field)
{
    std::string text = field.text();
    if (field.tag() == valueInputTag) {
        auto cell = m_editingCell.lock();
        auto subView = m_editingSubView.lock();
        if (cell && subView)
            cell->setValue(Value(text), Value(), subView);
        endEdit();
        return true;
    }
    auto processor = m_dataProcessor.lock();
    std::string title = !text.empty() ? text : (processor ? textOf(processor->defaultTitle()) : std::string());
    if (title.empty()) {
        QXProgressHUD::alertWithTitle(Value("标题不能为空"), Value());
        return true;
    }
    QXProgressHUD::hudExecutingWithTitle(Value("正在执行"), true);
    std::weak_ptr<QXReportDataProcessor> weakProcessor = processor;
    if (processor) {
        processor->saveReportDataWithTitle(Value(title), [weakProcessor] {
            auto processor = weakProcessor.lock();
            if (processor && processor->actionSuccess()) {
                QXProgressHUD::hudCompleteWithTitle(Value("已加入查询历史"));
                return;
            }
            // A refused save must not leave the busy indicator up: it goes, and the reason shows.
            QXProgressHUD::hudDismiss();
            Value message = processor ? processor->actionErrorMessage() : Value();
            QXProgressHUD::alertWithTitle(Value("保存失败"), message.isString() ? message : Value(""));
        });
    }
    endEdit();
    return true;
}

void QXFilterRender::queryCellView(QXReportQueryTableViewCell& cell, const Value& headerName, const std::shared_ptr<View>& editSubView,
    const Value& oldeValue, ReportQueryEditType forEditType, const Value& dataSource)
{
    m_editingCell = std::static_pointer_cast<QXReportQueryTableViewCell>(cell.shared_from_this());
    m_editingSubView = editSubView;
    switch (forEditType) {
    case ReportQueryEditTypeDate:
        showDatePickerWithDate(oldeValue);
        break;
    case ReportQueryEditTypeChoice:
        m_selectDataSource = dataSource;
        if (dataSource.isArray() && !dataSource.empty() && editSubView)
            showSelectMenuViewForView(editSubView, choiceRowHeight * static_cast<double>(dataSource.count()));
        break;
    case ReportQueryEditTypeText:
        inputTextField()->setText(textOf(oldeValue));
        inputDeclareLabel()->setText("请输入 " + textOf(headerName));
        m_inputTextField->setTag(valueInputTag);
        m_inputTextField->setPlaceholder("");
        beginInput();
        break;
    }
}

void QXFilterRender::refreshUI()
{
    m_tableView->reloadData();
}

void QXFilterRender::filterBegin(Button& sender)
{
    auto processor = m_dataProcessor.lock();
    if (m_filtering || !processor)
        return;
    m_filtering = true;
    sender.setUserInteractionEnabled(false);
    QXProgressHUD::hudExecutingWithTitle(Value("正在为您筛选"), true);
    auto weakSelf = qx::weakFrom(this);
    std::weak_ptr<QXReportDataProcessor> weakProcessor = processor;
    processor->startFilterWithFinishedBlock([weakSelf, weakProcessor] {
        auto self = weakSelf.lock();
        auto processor = weakProcessor.lock();
        if (self)
            self->finishFilter(processor && processor->actionSuccess());
    });
}

void QXFilterRender::finishFilter(bool success)
{
    m_filtering = false;
    m_filterButton->setUserInteractionEnabled(true);
    if (!success) {
        auto processor = m_dataProcessor.lock();
        Value message = processor ? processor->actionErrorMessage() : Value();
        QXProgressHUD::alertWithTitle(Value("筛选失败"), message.isString() ? message : Value(""));
        m_tableView->reloadData();
        return;
    }
    FilterDoneBlock done = m_filterDoneBlock;
    auto completion = [done] {
        QXProgressHUD::hudCompleteWithTitle(Value("筛选完成"));
        if (done)
            done();
    };
    if (m_closeBlock) {
        m_closeBlock(completion);
        return;
    }
    if (auto current = QXSessionState::shared().currentViewController())
        current->dismissViewControllerAnimated(true, completion);
    else
        completion();
}

void QXFilterRender::saveFilter(Button& sender)
{
    sender.setUserInteractionEnabled(false);
    auto processor = m_dataProcessor.lock();
    if (processor && processor->checkCanSave()) {
        inputDeclareLabel()->setText("请设置一个便于识别的个性标题");
        inputTextField()->setTag(titleInputTag);
        m_inputTextField->setText("");
        std::string defaultTitle = textOf(processor->defaultTitle());
        m_inputTextField->setPlaceholder(defaultTitle.empty() ? std::string() : "默认：" + defaultTitle);
        beginInput();
    }
    sender.setUserInteractionEnabled(true);
}

long QXFilterRender::tableViewNumberOfRowsInSection(TableView& table, long)
{
    if (&table == m_selectMenuView.get())
        return m_selectDataSource.isArray() ? static_cast<long>(m_selectDataSource.count()) : 0;
    return static_cast<long>(reportQueryColumns().size());
}

std::optional<double> QXFilterRender::tableViewHeightForRow(TableView& table, const IndexPath& indexPath)
{
    if (&table == m_selectMenuView.get())
        return choiceRowHeight;
    auto columns = reportQueryColumns();
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= columns.size())
        return 0.0;
    return columns[static_cast<size_t>(indexPath.row)]->height();
}

std::shared_ptr<TableViewCell> QXFilterRender::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    if (&table == m_selectMenuView.get()) {
        auto cell = table.dequeueReusableCell(choiceCellIdentifier);
        Value item = m_selectDataSource.isArray() && indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < m_selectDataSource.count()
            ? m_selectDataSource.items()[static_cast<size_t>(indexPath.row)]
            : Value();
        cell->textLabel()->setText(textOf(item.isDictionary() ? item.get("Name") : item));
        return cell;
    }
    auto cell = std::static_pointer_cast<QXReportQueryTableViewCell>(table.dequeueReusableCell(queryCellIdentifier));
    cell->setDelegate(std::static_pointer_cast<QXFilterRender>(shared_from_this()));
    auto columns = reportQueryColumns();
    if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < columns.size())
        cell->refreshWithQueryModel(columns[static_cast<size_t>(indexPath.row)]);
    return cell;
}

void QXFilterRender::tableViewDidSelectRow(TableView& table, const IndexPath& indexPath)
{
    if (&table != m_selectMenuView.get())
        return;
    if (!m_selectDataSource.isArray() || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= m_selectDataSource.count())
        return;
    Value item = m_selectDataSource.items()[static_cast<size_t>(indexPath.row)];
    std::string text = textOf(item.isDictionary() ? item.get("Name") : item);
    auto processor = m_dataProcessor.lock();
    Value code = processor ? processor->operatorsMap().get(text) : Value();
    auto cell = m_editingCell.lock();
    auto subView = m_editingSubView.lock();
    if (cell && subView)
        cell->setValue(Value(text), code, subView);
    endEdit();
}
