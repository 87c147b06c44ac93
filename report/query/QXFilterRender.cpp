/*
 * Lays out the query panel and drives its two actions, running the query and saving it under a
 * title. The condition table shows the rows and asks the editors to open on a tapped control; the
 * editors call back into the panel for the view to lie on, operator codes, the return key and the
 * room the input needs. One text field serves both condition values and the save title, and its
 * tag tells returnKeyPressed which is being entered. A query goes from filterBegin through the
 * processor to finishFilter, which closes the screen or reports the failure. The panel must be
 * made with create(), since build() makes the objects the other methods use.
 */
#include "report/query/QXFilterRender.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/QXFailureAlert.h"
#include "net/QXSessionState.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportQueryModel.h"
#include "report/query/ReportQueryConditionTable.h"
#include "report/query/ReportQueryEditors.h"

#include <algorithm>

using namespace qx;

namespace {

// Gives an empty string for a null value, so callers can test for "no title" with empty() alone.
std::string filterText(const Value& value)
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
    // build() needs a shared pointer to the panel, which does not exist while the constructor
    // runs, so it is a separate step.
    panel->build();
    return panel;
}

QXFilterRender::QXFilterRender() = default;
QXFilterRender::~QXFilterRender() = default;

void QXFilterRender::setDataProcessor(std::weak_ptr<QXReportDataProcessor> processor)
{
    // Copied here and moved only below, as both the panel and the condition table need the
    // pointer.
    m_dataProcessor = processor;
    if (m_conditionTable)
        m_conditionTable->setDataProcessor(std::move(processor));
}

std::vector<std::shared_ptr<QXReportQueryModel>> QXFilterRender::reportQueryColumns() const
{
    auto processor = m_dataProcessor.lock();
    return processor ? processor->reportQueryColumns() : std::vector<std::shared_ptr<QXReportQueryModel>>();
}

void QXFilterRender::build()
{
    auto self = qx::sharedFrom(this);
    setBackgroundColor(Color::whiteColor());

    // The panel owns the editors and the editors keep these callbacks, so a strong capture would
    // stop the panel from being freed.
    std::weak_ptr<QXFilterRender> weakSelf = self;
    ReportQueryEditors::Options options;
    // The host is looked up when an editor asks for it, because the panel has no superview yet
    // while it is being built.
    options.host = qx::weakLambda(weakSelf, [](QXFilterRender& self) -> std::shared_ptr<View> {
        return self.overlayHost();
    });
    // This callback has to return a number even when the panel is gone, so it receives a null
    // pointer and answers 0.
    options.inputTop = qx::weakOrNull(weakSelf, [](const std::shared_ptr<QXFilterRender>& self) {
        return self ? self->overlayTop() : 0.0;
    });
    options.returnKey = qx::weakLambda(weakSelf, [](QXFilterRender& self, TextField& field) {
        self.returnKeyPressed(field);
    });
    options.inputClosesWithKeyboard = true;
    // Looks up the code for an operator's label in the processor's map; without a panel or
    // processor the result is an empty Value.
    options.operatorCode = qx::weakOrNull(weakSelf, [](const std::shared_ptr<QXFilterRender>& self, const std::string& label) {
        auto processor = self ? self->m_dataProcessor.lock() : nullptr;
        return processor ? processor->operatorsMap().get(label) : Value();
    });
    options.inputShown = qx::weakLambda(weakSelf, [](QXFilterRender& self, const Rect& input) {
        self.keepRowsClearOf(input);
    });
    options.inputClosed = qx::weakLambda(weakSelf, [](QXFilterRender& self) {
        self.releaseRows();
    });
    m_editors = ReportQueryEditors::create(std::move(options));
    // The editors must exist before this line, or the table's callback would hold an empty pointer
    // and taps on conditions would open nothing.
    std::weak_ptr<ReportQueryEditors> weakEditors = m_editors;
    // Through create() the processor is still unset here; setDataProcessor passes it to the table
    // afterwards.
    m_conditionTable = ReportQueryConditionTable::create(m_dataProcessor,
        qx::weakLambda(weakEditors, [](ReportQueryEditors& editors, std::shared_ptr<View> control, const std::string& header, const Value& oldValue, int editType, const Value& list,
            ReportQueryConditionTable::Writer writer) {
            editors.editCondition(control, header, oldValue, editType, list, std::move(writer));
        }));
    m_tableView = m_conditionTable->tableView();
    m_tableView->setFrame(bounds());
    // The floating bar covers the lowest 50 points (35 high, 15 above the edge), so an inset of 60
    // lets the last row scroll 10 points clear of it.
    m_tableView->setContentInset(EdgeInsets { 0, 0, 60, 0 });
    m_tableView->setScrollIndicatorInsets(EdgeInsets { 0, 0, 0, -3 });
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

    m_filterButton = actionButton("查询", "icon_report_filter");
    m_filterButton->addTarget(this, "filterBegin:", ControlEventTouchUpInside, qx::weakLambda(weakSelf, [](QXFilterRender& self, Control& sender) {
        self.filterBegin(static_cast<Button&>(sender));
    }));
    m_bottomActionWindow->addSubview(m_filterButton);
    m_divider = std::make_shared<View>();
    m_divider->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(0.8));
    m_bottomActionWindow->addSubview(m_divider);
    m_saveButton = actionButton("记住本次查询", "icon_report_save");
    m_saveButton->addTarget(this, "saveFilter:", ControlEventTouchUpInside, qx::weakLambda(weakSelf, [](QXFilterRender& self, Control& sender) {
        self.saveFilter(static_cast<Button&>(sender));
    }));
    m_bottomActionWindow->addSubview(m_saveButton);
    setNeedsLayout();
}

void QXFilterRender::layoutSubviews()
{
    Rect area = bounds();
    m_tableView->setFrame(area);
    double barWidth = area.size.width - 40;
    m_bottomActionWindow->setFrame(Rect(20, area.size.height - 15 - actionBarHeight, barWidth, actionBarHeight));
    // The halves use the screen width, so the layout counts on a panel as wide as the screen. At
    // 375 the bar is 335 wide, the left button spans 0 to 147.5 and the right one 187.5 to 335,
    // with the divider centred in the gap at 167.5.
    double half = Screen::mainScreen().size().width / 2;
    m_filterButton->setFrame(Rect(0, 0, barWidth - half, actionBarHeight));
    m_divider->setFrame(Rect((barWidth - 0.5) / 2, (actionBarHeight - 15) / 2, 0.5, 15));
    m_saveButton->setFrame(Rect(half, 0, barWidth - half, actionBarHeight));
}

// These calls go straight to the editors, so they need a panel that has been built.
std::shared_ptr<TableView> QXFilterRender::selectMenuView() { return m_editors->selectMenuView(); }
std::shared_ptr<View> QXFilterRender::inputWindow() { return m_editors->inputWindow(); }
std::shared_ptr<Label> QXFilterRender::inputDeclareLabel() { return m_editors->inputDeclareLabel(); }
std::shared_ptr<TextField> QXFilterRender::inputTextField() { return m_editors->inputTextField(); }
std::shared_ptr<View> QXFilterRender::dateSelectWindow() { return m_editors->dateSelectWindow(); }
std::shared_ptr<DatePicker> QXFilterRender::datePicker() { return m_editors->datePicker(); }
std::shared_ptr<View> QXFilterRender::coverView() const { return m_editors->coverView(); }
const Value& QXFilterRender::selectDataSource() const { return m_editors->choices(); }
void QXFilterRender::endEdit() { m_editors->endEdit(); }
void QXFilterRender::cancelSelectDate() { m_editors->cancelSelectDate(); }
void QXFilterRender::selectDateDone() { m_editors->selectDateDone(); }

void QXFilterRender::tableViewDidSelectRow(TableView& table, const IndexPath& indexPath)
{
    // Compared by identity, so a selection in another table, such as the condition rows, is
    // ignored here.
    if (&table == m_editors->selectMenuView().get())
        m_editors->chooseRow(indexPath.row);
}

bool QXFilterRender::gestureRecognizerShouldBegin(GestureRecognizer& recognizer)
{
    return m_editors->gestureRecognizerShouldBegin(recognizer);
}

std::shared_ptr<View> QXFilterRender::overlayHost()
{
    // Remembers the topmost ancestor, used when no view on the way up belongs to a view
    // controller. A panel with no superview returns itself, so the result is not null.
    std::shared_ptr<View> last;
    for (auto view = superview(); view; view = view->superview()) {
        if (view->viewController())
            return view;
        last = view;
    }
    return last ? last : shared_from_this();
}

double QXFilterRender::overlayTop()
{
    // The screen's own bar stays in front of everything added to its view, so the input window
    // goes right under it rather than behind it.
    auto host = overlayHost();
    if (auto* controller = host->viewController()) {
        // The result is the bar's lower edge: a bar at y 0 with height 64 gives 64. With a hidden
        // bar, no bar or no controller the input goes to the top, at 0.
        if (auto bar = customNavigationBar(*controller); bar && !bar->isHidden())
            return bar->frame().origin.y + bar->frame().size.height;
    }
    return 0;
}

void QXFilterRender::keepRowsClearOf(const Rect& inputInHost)
{
    auto host = overlayHost();
    if (!host || !m_tableView)
        return;
    // The input's rectangle is in host coordinates, so the table's frame is converted to them
    // before the two are compared.
    Rect table = host->convertRectFrom(m_tableView->frame(), m_tableView->superview().get());
    double covered = inputInHost.maxY() - table.y();
    if (covered <= 0)
        return;
    EdgeInsets inset = m_tableView->contentInset();
    // Only the difference from the present inset moves the rows, so repeated calls do not add up.
    // With the table at 104 and the input ending at 144, the inset goes from 0 to 40 and the
    // offset from 0 to -40; if the input then grows to 154, just 10 more is added.
    double added = covered - inset.top;
    inset.top = covered;
    m_tableView->setContentInset(inset);
    Point offset = m_tableView->contentOffset();
    m_tableView->setContentOffset(Point(offset.x, offset.y - added));
}

void QXFilterRender::releaseRows()
{
    // A top inset of 0 means the rows were not moved, so a repeated close does not shift them
    // again.
    if (!m_tableView || m_tableView->contentInset().top == 0)
        return;
    EdgeInsets inset = m_tableView->contentInset();
    double removed = inset.top;
    inset.top = 0;
    m_tableView->setContentInset(inset);
    Point offset = m_tableView->contentOffset();
    // Undoes the shift made in keepRowsClearOf: an offset of -40 with an inset of 40 returns to 0.
    // The lower limit keeps the list from resting above its first row.
    m_tableView->setContentOffset(Point(offset.x, std::max(0.0, offset.y + removed)));
}

void QXFilterRender::returnKeyPressed(TextField& field)
{
    std::string text = field.text();
    if (field.tag() == valueInputTag) {
        // The text is written to the condition before the edit ends.
        m_editors->writeText();
        endEdit();
        return;
    }
    auto processor = m_dataProcessor.lock();
    // A typed title wins; an empty field falls back to the default title that saveFilter shows as
    // the placeholder. If both are empty, the method returns early and the input stays open for
    // another try.
    std::string title = !text.empty() ? text : (processor ? filterText(processor->defaultTitle()) : std::string());
    if (title.empty()) {
        QXProgressHUD::alertWithTitle(Value("标题不能为空"), Value());
        return;
    }
    QXProgressHUD::hudExecutingWithTitle(Value("正在执行"), true);
    std::weak_ptr<QXReportDataProcessor> weakProcessor = processor;
    if (processor) {
        // The callback depends on the processor and not on the panel, so the result is still
        // reported after the panel has gone.
        processor->saveReportDataWithTitle(Value(title), qx::weakOrNull(weakProcessor, [](const std::shared_ptr<QXReportDataProcessor>& processor, const QXOutcome& outcome) {
            if (processor && outcome.success()) {
                QXProgressHUD::hudCompleteWithTitle(Value("已加入查询历史"));
                return;
            }
            // A failed save must not leave the busy indicator up: it goes, and a refusal's reason
            // shows; a transport failure is the sender's to tell.
            QXProgressHUD::hudDismiss();
            QXFailureAlert::showUnlessTold("保存失败", outcome.success() ? QXOutcome::failed() : outcome);
        }));
    }
    // The input closes as soon as the request is sent, without waiting for the answer.
    endEdit();
}

void QXFilterRender::refreshUI()
{
    m_conditionTable->reloadData();
}

void QXFilterRender::filterBegin(Button& sender)
{
    auto processor = m_dataProcessor.lock();
    // The flag also stops calls that do not come from a tap, which turning the button off would
    // not. finishFilter resets both, on success and on failure.
    if (m_filtering || !processor)
        return;
    m_filtering = true;
    sender.setUserInteractionEnabled(false);
    QXProgressHUD::hudExecutingWithTitle(Value("正在为您筛选"), true);
    auto weakSelf = qx::weakFrom(this);
    std::weak_ptr<QXReportDataProcessor> weakProcessor = processor;
    processor->startFilterWithFinishedBlock(qx::weakOrNull(weakSelf, weakProcessor,
        [](const std::shared_ptr<QXFilterRender>& self, const std::shared_ptr<QXReportDataProcessor>& processor, const QXOutcome& outcome) {
            // If the processor has gone by the time the answer comes, the query counts as failed,
            // since its result has nowhere to be shown from.
            if (self)
                self->finishFilter(processor ? outcome : QXOutcome::failed());
        }));
}

void QXFilterRender::finishFilter(const QXOutcome& outcome)
{
    m_filtering = false;
    m_filterButton->setUserInteractionEnabled(true);
    if (!outcome.success()) {
        // The busy notice goes; a transport failure is the sender's to tell.
        QXProgressHUD::hudDismiss();
        QXFailureAlert::showUnlessTold("筛选失败", outcome);
        m_conditionTable->reloadData();
        return;
    }
    // Copied because the completion runs after the screen has closed, when the panel may no longer
    // exist; for that reason the lambda does not capture the panel.
    FilterDoneBlock done = m_filterDoneBlock;
    auto completion = [done] {
        QXProgressHUD::hudCompleteWithTitle(Value("筛选完成"));
        if (done)
            done();
    };
    if (m_closeBlock) {
        // The close block has to call the completion it receives, or neither the finished notice
        // nor the filter-done block runs.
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
    // This only opens the title input; the save itself is sent from returnKeyPressed. If the
    // processor refuses, no input opens.
    if (processor && processor->checkCanSave()) {
        auto field = inputTextField();
        // The tag must be set before the input is shown, or the return key would treat the title
        // as a condition value.
        field->setTag(titleInputTag);
        field->setText("");
        std::string defaultTitle = filterText(processor->defaultTitle());
        field->setPlaceholder(defaultTitle.empty() ? std::string() : "默认：" + defaultTitle);
        m_editors->showTextInput("请设置一个便于识别的个性标题");
    }
    sender.setUserInteractionEnabled(true);
}
