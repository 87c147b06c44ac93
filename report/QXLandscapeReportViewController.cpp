/*
 * Runs the landscape report screen: two web pages, a data grid and an optional chart, lie one over
 * the other under a shared bar. Pages talk back through command URLs, which the page delegate
 * hands to the screen, and the screen answers by evaluating scripts filled from the data
 * processor. Paging, sorting, grouping and queries change the processor first and redraw the grid
 * once it answers, or put the former state back on failure. Button tags hold the screen's modes,
 * so the same button can open the query panel, run the query or finish a text input.
 */
#include "report/QXLandscapeReportViewController.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXLabel.h"
#include "foundation/QXPopMenu.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXScreenRegistry.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/QXFailureAlert.h"
#include "platform/base/Date.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebPageBundle.h"
#include "platform/web/WebRequest.h"
#include "platform/web/WebView.h"
#include "platform/web/WebViewDelegate.h"
#include "report/ReportLeftOutConditionsAlert.h"
#include "report/ReportPageCommand.h"
#include "report/ReportPageText.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportTplModel.h"
#include "report/model/ReportDataLinkTarget.h"
#include "report/query/ReportQueryConditionTable.h"
#include "report/query/ReportQueryEditors.h"

#include <cmath>
#include <fstream>
#include <iterator>

using namespace qx;

// Stands between the web views and the screen, holding the screen weakly because the screen owns
// this object. Each callback locks the pointer first, and load events that come after the screen
// has gone are dropped.
class QXLandscapeReportViewController::PageDelegate : public WebViewDelegate {
public:
    explicit PageDelegate(std::weak_ptr<QXLandscapeReportViewController> screen)
        : m_screen(std::move(screen))
    {
    }
    bool webView(WebView& view, const WebRequest& request, WebNavigationType) override
    {
        auto screen = this->screen();
        // With the screen gone, command requests are still refused, since they are messages and
        // not pages to go to, while ordinary requests may load.
        return screen ? screen->shouldStartLoad(view, request.url()) : !WebView::isCommandRequest(request);
    }
    void webViewDidFinishLoad(WebView& view) override
    {
        if (auto screen = this->screen())
            screen->webViewDidFinishLoad(view);
    }
    void webView(WebView& view, const WebError&) override
    {
        if (auto screen = this->screen())
            screen->webViewDidFailLoad(view);
    }

private:
    std::shared_ptr<QXLandscapeReportViewController> screen() const
    {
        return m_screen.lock();
    }
    std::weak_ptr<QXLandscapeReportViewController> m_screen;
};

namespace {

constexpr const char* freezeTitle = "冻结此列";
constexpr const char* thawTitle = "解冻此列";

// Rounds up, so a partly filled last page counts as a page. If pageSize were 20, 41 rows would
// give (41 + 19) / 20 = 3 and 40 rows 59 / 20 = 2. Zero and negative counts give 0.
int64_t pagesFor(int64_t count)
{
    return count <= 0 ? 0 : (count + QXLandscapeReportViewController::pageSize - 1) / QXLandscapeReportViewController::pageSize;
}

std::shared_ptr<Button> imageButton(const Rect& frame, const char* normal, const char* disabled, const void* target, Control::Action action)
{
    return QXUIFactory::buttonWithFrame(frame, { .image = std::string(normal), .disabledImage = std::string(disabled), .contentEdgeInsets = EdgeInsets { 2, 7, 2, 7 } },
        target, std::move(action));
}

} // namespace

QXLandscapeReportViewController::QXLandscapeReportViewController() = default;
QXLandscapeReportViewController::~QXLandscapeReportViewController() = default;

// Swaps the sides of the portrait size, so the result does not depend on how the device is held:
// 375 by 667 becomes 667 by 375. The frames set in this class are worked out from it and not from
// the view's bounds.
Size QXLandscapeReportViewController::landscapeSize()
{
    Size upright = Screen::mainScreen().portraitSize();
    return Size(upright.height, upright.width);
}

// Makes the processor on first use from the ids and query string the screen holds then. A
// processor already held is returned as it stands, without these values being written into it
// again. The const getters below test the member itself, so that asking for a page count creates
// nothing.
std::shared_ptr<QXReportDataProcessor> QXLandscapeReportViewController::dataProcessor()
{
    if (!m_dataProcessor) {
        m_dataProcessor = QXReportDataProcessor::create();
        m_dataProcessor->setReportTplId(m_reportTplId);
        m_dataProcessor->setReportInstanceId(m_reportInstanceId);
        m_dataProcessor->setQueryString(m_queryString);
    }
    return m_dataProcessor;
}

int64_t QXLandscapeReportViewController::pageCount() const
{
    return m_dataProcessor ? pagesFor(m_dataProcessor->totalReportDataCount()) : 0;
}

// The processor's row count marks where the shown page ends, so rounding it up to pages gives the
// number of that page, counted from 1, or 0 before any rows have come.
int64_t QXLandscapeReportViewController::currentPageNum() const
{
    return m_dataProcessor ? pagesFor(m_dataProcessor->reportDataCount()) : 0;
}

std::vector<std::string> QXLandscapeReportViewController::menuTitles() const
{
    std::vector<std::string> titles;
    for (auto& item : m_menuItems)
        titles.push_back(item->title);
    return titles;
}

// Gives text such as "2/5", and "0/0" while there is no processor or no data.
std::string QXLandscapeReportViewController::pagesText() const
{
    return std::to_string(currentPageNum()) + "/" + std::to_string(pageCount());
}

std::optional<std::string> QXLandscapeReportViewController::detailText() const
{
    return m_detailText;
}

// Built on first use and given m_pageDelegate as it is at that moment, so it must not be asked for
// before viewDidLoad has made the delegate; otherwise the page's commands would not reach the
// screen.
std::shared_ptr<WebView> QXLandscapeReportViewController::reportWebView()
{
    if (!m_reportWebView) {
        Size size = landscapeSize();
        m_reportWebView = std::make_shared<WebView>(Rect(0, 0, size.width, size.height));
        // The two pages lie one over the other, each showing only between the bars laid over it:
        // the one in front paints the pages' white under its bars too, so nothing of the page
        // behind (the chart's axis labels under the grid's translucent bar) shows through them.
        m_reportWebView->setBackgroundColor(Color::whiteColor());
        m_reportWebView->setScalesPageToFit(true);
        m_reportWebView->setDelegate(m_pageDelegate);
        // The insets let the first and last rows scroll clear of the bar above and the action bar
        // below, although the page itself fills the whole screen. setFullScreen changes the top
        // one when the bar hides.
        m_reportWebView->scrollView()->setContentInset(EdgeInsets { barHeight, 0, actionBarHeight, 0 });
    }
    return m_reportWebView;
}

std::shared_ptr<WebView> QXLandscapeReportViewController::graphWebView()
{
    if (!m_graphWebView) {
        Size size = landscapeSize();
        m_graphWebView = std::make_shared<WebView>(Rect(0, 0, size.width, size.height));
        m_graphWebView->setBackgroundColor(Color::whiteColor());
        m_graphWebView->setScalesPageToFit(true);
        m_graphWebView->setDelegate(m_pageDelegate);
        // No bottom inset here: the action bar is a subview of the grid's web view and does not
        // lie over the chart.
        m_graphWebView->scrollView()->setContentInset(EdgeInsets { barHeight, 0, 0, 0 });
    }
    return m_graphWebView;
}

// Index 0 is the grid and index 1 the chart, the values segmentChange tests. The handler finishes
// an open text input before it switches sides, and the control takes no touches while the handler
// runs.
std::shared_ptr<SegmentedControl> QXLandscapeReportViewController::segment()
{
    if (!m_segment) {
        m_segment = std::make_shared<SegmentedControl>(std::vector<std::string> { "报表", "图表" });
        m_segment->setFrame(Rect(0, 0, 100, 20));
        m_segment->setSelectedSegmentIndex(0);
        m_segment->addAction(ControlEventValueChanged, qx::weakLambda(this, [](QXLandscapeReportViewController& self, Control& sender) {
            sender.setUserInteractionEnabled(false);
            self.finishTextInput();
            self.segmentChange(static_cast<SegmentedControl&>(sender).selectedSegmentIndex());
            sender.setUserInteractionEnabled(true);
        }));
    }
    return m_segment;
}

// Wraps a member call as a control's action. The screen is held weakly, so a button does not keep
// it alive, and the control ignores touches until the call returns. The call's text is expanded
// inside the lambda, which is why an argument may name sender.
#define QX_LANDSCAPE_ACTION(call)                                                     \
    qx::weakLambda(this, [](QXLandscapeReportViewController& self, Control& sender) { \
        sender.setUserInteractionEnabled(false);                                      \
        self.call;                                                                    \
        sender.setUserInteractionEnabled(true);                                       \
    })

// The bar stays in front of the text input and its cover, so its controls take taps while a text
// is typed: such a tap finishes the input first, as the return key does, and then acts.
#define QX_LANDSCAPE_BAR_ACTION(call)                                                 \
    qx::weakLambda(this, [](QXLandscapeReportViewController& self, Control& sender) { \
        sender.setUserInteractionEnabled(false);                                      \
        self.finishTextInput();                                                       \
        self.call;                                                                    \
        sender.setUserInteractionEnabled(true);                                       \
    })

// The tag holds the follow state: 0 for not followed, 1 for followed. setFollowButton changes it
// together with the image, and changeFollow reads it to choose between following and unfollowing.
std::shared_ptr<Button> QXLandscapeReportViewController::focusButton()
{
    if (!m_focusButton) {
        // The four right-hand buttons are 44 points wide and start 191, 142, 93 and 44 points from
        // the right edge, which leaves 5 points between them. On a width of 667 they start at 476,
        // 525, 574 and 623.
        m_focusButton = imageButton(Rect(landscapeSize().width - 191, 20, 44, 33), "icon_focus1", "icon_focus0", this, QX_LANDSCAPE_BAR_ACTION(onFocusChange()));
        m_focusButton->setTag(0);
    }
    return m_focusButton;
}

std::shared_ptr<Button> QXLandscapeReportViewController::saveButton()
{
    if (!m_saveButton)
        m_saveButton = imageButton(Rect(landscapeSize().width - 142, 20, 44, 33), "icon_save1", "icon_save0", this, QX_LANDSCAPE_BAR_ACTION(onSaveReport()));
    return m_saveButton;
}

// The tag decides what a tap does: 0 opens the query panel, 1 runs the query, 2 finishes the text
// being typed. Code that opens or closes the panel or a text input must set it, as
// onSureButtonClicked looks at the tag first.
std::shared_ptr<Button> QXLandscapeReportViewController::sureButton()
{
    if (!m_sureButton) {
        // Takes the plain action and not the bar one: onSureButtonClicked finishes the input
        // itself in its tag 2 case and needs to see that tag. Finishing beforehand would change
        // the tag, and the tap would then be read as another command.
        m_sureButton = imageButton(Rect(landscapeSize().width - 93, 20, 44, 33), "icon_filter1", "icon_filter0", this, QX_LANDSCAPE_ACTION(onSureButtonClicked()));
        m_sureButton->setTag(0);
    }
    return m_sureButton;
}

std::shared_ptr<Button> QXLandscapeReportViewController::moreOperatorButton()
{
    if (!m_moreOperatorButton) {
        m_moreOperatorButton = imageButton(Rect(landscapeSize().width - 44, 20, 44, 33), "icon_more33_1", "icon_more33_0", this,
            QX_LANDSCAPE_BAR_ACTION(showGridOperatorButtons()));
        // Off until a cell is picked, since the menu's entries act on the column of the last cell
        // tapped; the page's Detail command turns it on.
        m_moreOperatorButton->setEnabled(false);
    }
    return m_moreOperatorButton;
}

std::shared_ptr<Button> QXLandscapeReportViewController::backButton()
{
    if (!m_backButton) {
        m_backButton = QXUIFactory::buttonWithFrame(Rect(0, 15, 44, 44), { .image = "icon_close_filter" }, this, QX_LANDSCAPE_BAR_ACTION(backAction()));
        // 0 makes the button leave the screen, 1 makes it close the query panel; backAction reads
        // it.
        m_backButton->setTag(0);
    }
    return m_backButton;
}

// Builds all six buttons on the first call, tagged 0 to 5 from left to right, then looks one up by
// tag. The full-screen button swaps its tag with each use, so a search for either full-screen tag
// finds it in both states. A tag that matches no button gives null, and callers here use the
// result unchecked.
std::shared_ptr<Button> QXLandscapeReportViewController::actionButton(int tag)
{
    if (m_actionButtons.empty()) {
        Size size = landscapeSize();
        double width = size.width / 6;
        const char* images[6][2] = { { "icon_former1", "icon_former0" }, { "icon_next1", "icon_next0" }, { "icon_zoom_out1", "icon_zoom_out0" },
            { "icon_zoom_in1", "icon_zoom_in0" }, { "icon_jump1", "icon_jump0" }, { "icon_full_scr1", "icon_full_scr0" } };
        for (int i = 0; i < 6; ++i) {
            auto button = QXUIFactory::buttonWithFrame(Rect(i * width, 0, width, actionBarHeight), { .image = std::string(images[i][0]), .disabledImage = std::string(images[i][1]) }, this, QX_LANDSCAPE_ACTION(onActionButtonClicked(static_cast<Button&>(sender))));
            button->setTag(i);
            m_actionButtons.push_back(button);
        }
    }
    for (auto& button : m_actionButtons) {
        if (button->tag() == tag || (tag == ActionFullScreenOff && button->tag() == ActionFullScreenOn) || (tag == ActionFullScreenOn && button->tag() == ActionFullScreenOff))
            return button;
    }
    return nullptr;
}

std::shared_ptr<Label> QXLandscapeReportViewController::titleLabel()
{
    if (!m_titleLabel) {
        m_titleLabel = std::make_shared<QXLabel>(Rect(200, 20, landscapeSize().width - 400, 34));
        m_titleLabel->setFont(Font::systemFontOfSize(16));
        m_titleLabel->setTextColor(Color::whiteColor());
        m_titleLabel->setTextAlignment(TextAlignment::Center);
        m_titleLabel->setBackgroundColor(Color::clearColor());
        m_titleLabel->setText(title());
    }
    return m_titleLabel;
}

std::shared_ptr<TextField> QXLandscapeReportViewController::inputTextField()
{
    return conditionEditors()->inputTextField();
}

// Makes the shared editors on first use: text input, choice list and date picker. The editors
// belong to the screen and their callbacks hold it weakly, so the two do not keep each other
// alive.
std::shared_ptr<ReportQueryEditors> QXLandscapeReportViewController::conditionEditors()
{
    if (!m_conditionEditors) {
        auto weakSelf = qx::weakFrom(this);
        ReportQueryEditors::Options options;
        options.host = qx::weakLambda(weakSelf, [](QXLandscapeReportViewController& screen) -> std::shared_ptr<View> { return screen.view(); });
        options.inputTop = [] { return barHeight; };
        options.labelInset = 15;
        // Translates an operator's label into its code through the processor's map when it is
        // asked for, so the map in force at that time is used.
        options.fieldInset = 15;
        // A list stays between the bar and the action bar.
        options.menuTopMargin = barHeight + 5;
        options.menuBottomMargin = actionBarHeight + 5;
        options.coverTapped = qx::weakCallback(weakSelf, &QXLandscapeReportViewController::coverTapped);
        // The return key finishes either input as the query button does, on the chart side too,
        // where that button is off.
        options.returnKey = qx::weakLambda(weakSelf, [](QXLandscapeReportViewController& screen, TextField&) { screen.inputDone(); });
        options.operatorCode = qx::weakLambda(weakSelf, [](QXLandscapeReportViewController& screen, const std::string& label) -> Value {
            return screen.dataProcessor()->operatorsMap().get(label);
        });
        // An edit that ends also closes the cell detail.
        options.editEnded = qx::weakLambda(weakSelf, [](QXLandscapeReportViewController& screen) { screen.showDetail(""); });
        m_conditionEditors = ReportQueryEditors::create(std::move(options));
    }
    return m_conditionEditors;
}

// Prepares what must stand before anything is drawn: the page delegate, which the web views take
// when they are built, and the bar, to which viewDidAppear and createUI add their controls. The
// pages and the data wait for viewDidAppear.
void QXLandscapeReportViewController::viewDidLoad()
{
    // Both settings are made ahead of the base class's viewDidLoad so that they are in place while
    // it runs.
    setIsNeedTableView(*this, false);
    setIsNeedCancelAllRequest(*this, false);
    ViewController::viewDidLoad();
    m_pageDelegate = std::make_shared<PageDelegate>(qx::weakFrom(this));
    // The view loads landscape-sized, as the screen stands only landscape.
    Size size = landscapeSize();
    view()->setBackgroundColor(Color::whiteColor());

    // The screen's own bar, pinned to the top, 53 points high: its left button becomes the close
    // button and its title area goes, as the title label and the segment take its place. Where no
    // shared bar was made (a screen built alone), a plain dark strip stands in for it.
    if (auto shared = customNavigationBar(*this)) {
        m_navigationBar = shared;
        if (auto left = shared->leftButtonView())
            left->removeFromSuperview();
        if (auto top = shared->topView())
            top->removeFromSuperview();
    } else {
        m_navigationBar = std::make_shared<View>();
        m_navigationBar->setBackgroundColor(QXColorMaker::gray171717WithAlpha(1.0));
    }
    m_navigationBar->setFrame(Rect(0, 0, size.width, barHeight));
    m_navigationBar->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleBottomMargin);
    m_navigationBar->addSubview(backButton());
    // A shared bar may already be in this view; adding is needed just for one that is not.
    if (m_navigationBar->superview() != view())
        view()->addSubview(m_navigationBar);
    // createUI fills the menu later. Until then an empty list tells the Detail command that there
    // is no entry to retitle.
    m_menuItems.clear();
    m_isShowReportGrid = true;
}


// Loads and draws on the first appearance only. The method runs again when a screen presented over
// this one is closed, and m_drawn then keeps the grid from being built a second time.
void QXLandscapeReportViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    if (m_drawn)
        return;
    m_drawn = true;
    // Set before updateProgress, which starts the bar's progress because of it. The wait ends when
    // the grid page reports a successful drawing or a page fails to load.
    m_gridPending = true;
    updateProgress();
    m_navigationBar->addSubview(titleLabel());
    if (QXCommonUtil::checkNotNull(m_reportTplId)) {
        dataProcessor()->setReportTplId(m_reportTplId);
        dataProcessor()->loadDataWithFinishedBlock(qx::weakLambda(this, [](QXLandscapeReportViewController& self, const QXOutcome& outcome) { self.drawRender(outcome); }));
        return;
    }
    // Without a template id there is nothing to fetch, so the screen is drawn at once with
    // whatever the processor holds.
    drawRender(QXOutcome::succeeded());
}

// Runs once, after the first load, whether it succeeded or not. The controls and the column menu
// are built before the grid page starts, as commands from that page use them.
void QXLandscapeReportViewController::drawRender(const QXOutcome& loaded)
{
    createUI();
    loadPage(*reportWebView(), "mobileReportGrid");
    auto processor = dataProcessor();
    // A report whose required conditions are not filled in is no plain failure: the query panel
    // opens so that they can be entered. The early return also skips the other alerts and the
    // question whether the report is followed.
    if (!loaded.success() && loaded.message().stringValue().find(QXReportDataProcessor::requiredConditionsMessage) != std::string::npos) {
        showConditionInputView();
        QXProgressHUD::alertWithTitle(Value("加载失败"), loaded.message());
        return;
    }
    // Any other failure of the first load is told too; the grid still shows the template.
    if (!loaded.success() && QXCommonUtil::checkNotNull(loaded.message()))
        QXProgressHUD::alertWithTitle(Value("加载失败"), loaded.message());
    // The grid stands under the saved query's name: say what of it the report could not take.
    if (loaded.success())
        showLeftOutConditionsAlert(*processor);
    // An empty graph id stands for the report itself. The button was built as not followed, so
    // just a positive answer has to change it.
    processor->checkIsFocusWithGraphId(Value(), qx::weakLambda(this, [](QXLandscapeReportViewController& self, const QXOutcome& outcome) {
        if (outcome.success() && self.m_dataProcessor->isFocused())
            self.setFollowButton(true);
    }));
}

// Builds the views in drawing order: the chart first when the template has graphs, the grid over
// it, then the panel, and last the bar brought to the front. It relies on the processor's template
// being loaded, as the title's place and the segment depend on it.
void QXLandscapeReportViewController::createUI()
{
    Size size = landscapeSize();
    auto tpl = dataProcessor()->reportTplModel();
    if (tpl && tpl->hasGraphs()) {
        // The title moves to the left edge to make room for the segment in the middle.
        // hiddeConditionInputView sets the same frame again after the panel has used the label, so
        // the two places must be changed together.
        titleLabel()->setFrame(Rect(70, 20, size.width - 130, 33));
        titleLabel()->setTextAlignment(TextAlignment::Left);
        auto control = segment();
        control->setCenter(Point(size.width / 2, barHeight - 7 - 10));
        m_navigationBar->addSubview(control);
        view()->addSubview(graphWebView());
        // A query or a reload from the first row, here or on the portrait screen that shares the
        // processor, brings other chart data: the page draws them, so that the chart never
        // contradicts the query it stands under.
        m_graphDataObserver = dataProcessor()->observeGraphData(qx::weakLambda(this, [](QXLandscapeReportViewController& self) {
            if (self.m_graphPage == GraphPage::Loaded)
                self.drawGraph();
        }));
        // Set before loadPage, which can fail at once when the page's file cannot be read and then
        // marks the state as Failed. Setting it afterwards would turn that back into Loading, and
        // a chosen chart would wait without end.
        m_graphPage = GraphPage::Loading;
        loadPage(*graphWebView(), "mobileReportChart");
    }
    view()->addSubview(reportWebView());

    m_actionView = std::make_shared<View>(Rect(0, size.height - actionBarHeight, size.width, actionBarHeight));
    m_actionView->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(0.95));
    for (int i = 0; i < 6; ++i)
        m_actionView->addSubview(actionButton(i));
    // The page-list button is the fifth of six cells. On a width of 600 a cell is 100, so the
    // label starts at 4 * 100 + 50 + 12 = 462 and is 38 wide, ending at the cell's right edge,
    // 500.
    double cell = size.width / 6;
    // Beside the page-list icon, which stands in the middle of its cell.
    m_pagesLabel = std::make_shared<QXLabel>(Rect(cell * 4 + cell / 2 + 12, 0, cell / 2 - 12, actionBarHeight));
    m_pagesLabel->setFont(Font::systemFontOfSize(12));
    m_pagesLabel->setAdjustsFontSizeToFitWidth(true);
    m_pagesLabel->setMinimumScaleFactor(0.5);
    m_pagesLabel->setTextColor(Color(104 / 255.0, 104 / 255.0, 104 / 255.0, 1));
    m_pagesLabel->setBackgroundColor(Color::clearColor());
    m_actionView->addSubview(m_pagesLabel);
    // As a child of the grid's web view the action bar goes behind the chart along with the grid,
    // so its buttons need no hiding when the segment changes.
    reportWebView()->addSubview(m_actionView);

    for (auto& button : { focusButton(), saveButton(), sureButton(), moreOperatorButton() })
        m_navigationBar->addSubview(button);
    view()->addSubview(conditionInputView());
    auto weakSelf = qx::weakFrom(this);
    // Makes one menu entry from a title, an image and a member function. The entry's action holds
    // the screen weakly, because the screen itself stores the entries.
    auto item = [weakSelf](const char* title, const char* image, void (QXLandscapeReportViewController::*action)()) {
        auto entry = std::make_shared<QXPopMenuItem>();
        entry->title = title;
        entry->image = image;
        entry->action = qx::weakLambda(weakSelf, [action](QXLandscapeReportViewController& self) {
            (self.*action)();
        });
        return entry;
    };
    // The freeze entry must stay first: lockGridList and the Detail command change its title
    // through index 0.
    m_menuItems = { item(freezeTitle, "icon_menu_freeze", &QXLandscapeReportViewController::lockGridList),
        item("按此列升序排序", "icon_menu_asc", &QXLandscapeReportViewController::sortASC),
        item("按此列降序排序", "icon_menu_desc", &QXLandscapeReportViewController::sortDESC),
        item("按此列分组", "icon_menu_grouped", &QXLandscapeReportViewController::groupedBy) };
    // The pages and the panel were added after the bar and would otherwise cover it.
    view()->bringSubviewToFront(m_navigationBar.get());
    updatePagingButtons();
    actionButton(ActionPageList)->setEnabled(pageCount() >= 2);
}

// Reads the page's HTML from the bundle and hands the bytes to the web view. A missing path or an
// unreadable file goes through the same handler as a load error, so the caller need not check, but
// that handler may run before this call returns.
void QXLandscapeReportViewController::loadPage(WebView& webView, const char* name)
{
    std::string path = WebPageBundle::pagePath(name);
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in) {
        webViewDidFailLoad(webView);
        return;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    webView.loadData(bytes, "text/html", "UTF-8", WebPageBundle::pageURL(name));
}

// Brings the progress in line with the two waiting flags. Code that changes either flag calls this
// afterwards instead of starting or stopping the progress itself; m_progressShown keeps a repeated
// call from starting it again.
void QXLandscapeReportViewController::updateProgress()
{
    // The bar's progress runs while the grid waits for its first drawing and while the chart, chosen
    // before its page had loaded, waits for its page.
    if (m_gridPending || m_graphAwaited) {
        if (!m_progressShown) {
            m_progressShown = true;
            QXProgressHUD::showProgressOnParent(*m_navigationBar, 0);
        }
        return;
    }
    hideProgress();
}

void QXLandscapeReportViewController::hideProgress()
{
    // The progress bar is shared by every screen; only the run this screen started is stopped here.
    if (!m_progressShown)
        return;
    m_progressShown = false;
    QXProgressHUD::hideProgress();
}

// Command URLs are carried out here and refused as navigation, so the page stays where it is. Any
// other URL loads as usual.
bool QXLandscapeReportViewController::shouldStartLoad(WebView& webView, const std::string& url)
{
    auto command = ReportPageCommand::fromURL(url);
    if (!command)
        return true;
    handleCommand(webView, *command);
    return false;
}

// The end of loading matters for the chart alone, which is drawn from here. The grid page asks for
// its data itself with the LoadGrid command, so its finish is ignored.
void QXLandscapeReportViewController::webViewDidFinishLoad(WebView& webView)
{
    if (&webView != m_graphWebView.get())
        return;
    m_graphPage = GraphPage::Loaded;
    drawGraph();
    m_graphAwaited = false;
    updateProgress();
}

// Sends the processor's chart data and template to the page and keeps the script's answer as
// m_graphLoadSuccess. The chart page must have loaded first; both callers see to that. A failure
// is told at once when the chart is in front, and otherwise by segmentChange when the chart is
// chosen.
void QXLandscapeReportViewController::drawGraph()
{
    auto processor = dataProcessor();
    // The page names the graph it shows once it has drawn these data; until then, and for data
    // without charts, the chart side shows no graph to follow.
    m_currentGraphId = Value();
    std::string answer = graphWebView()->stringByEvaluatingJavaScriptFromString(ReportPageText::drawReportChart(processor->graphData(), processor->reportTplData()));
    m_graphLoadSuccess = answer == ReportPageText::success;
    updateFollowEnabled();
    if (!m_graphLoadSuccess && !m_isShowReportGrid)
        QXProgressHUD::alertWithTitle(Value("图表数据已被破坏！"), Value());
}

// Checks the remembered id against the processor's present data, so an id left from data since
// replaced does not count as a shown graph.
bool QXLandscapeReportViewController::chartShowsGraph() const
{
    return m_dataProcessor && m_dataProcessor->holdsGraph(m_currentGraphId);
}

// On the grid side the button follows the report and can be used; on the chart side it needs a
// graph to act on. To be called after a change of side or of the current graph.
void QXLandscapeReportViewController::updateFollowEnabled()
{
    focusButton()->setEnabled(m_isShowReportGrid || chartShowsGraph());
}

// Receives load errors from the web view and unreadable files from loadPage. A chart that fails
// while the grid is in front gives no alert here; segmentChange gives it if the chart is chosen
// later.
void QXLandscapeReportViewController::webViewDidFailLoad(WebView& webView)
{
    if (&webView == m_graphWebView.get()) {
        m_graphPage = GraphPage::Failed;
        // The chart chosen while its page was loading will not be drawn.
        if (m_graphAwaited && !m_isShowReportGrid)
            QXProgressHUD::alertWithTitle(Value("图表数据已被破坏！"), Value());
        m_graphAwaited = false;
    }
    // Either page failing stops the bar's progress.
    m_gridPending = false;
    updateProgress();
}

// Carries out one command from a page. Commands come in whenever the page sends them, so each case
// relies on the processor's state at that moment and not on the state at the time the page was
// drawn.
void QXLandscapeReportViewController::handleCommand(WebView& webView, const ReportPageCommand& command)
{
    auto processor = dataProcessor();
    switch (command.kind()) {
    case ReportPageCommand::Kind::LoadGrid:
        // The grid's wait ends when the page answers with success; after any other answer
        // m_gridPending stays as it was. The command is answered each time it comes, not just for
        // the first drawing.
        if (webView.stringByEvaluatingJavaScriptFromString(
                ReportPageText::loadGrid(processor->reportTplData(), processor->reportData(), ReportPageText::gridCells(processor->pageRows()), processor->pageGroups()))
            == ReportPageText::success) {
            m_gridPending = false;
            updateProgress();
        }
        return;
    case ReportPageCommand::Kind::Detail:
        // The tapped cell's column becomes the one the column menu works on. The first entry is
        // retitled here, as each column has its own frozen state.
        moreOperatorButton()->setEnabled(true);
        m_selectedFiled = Value(command.dataIndex());
        if (!m_menuItems.empty())
            m_menuItems[0]->title = m_lockedListDic.contains(command.dataIndex()) ? thawTitle : freezeTitle;
        showDetail(command.detail());
        return;
    case ReportPageCommand::Kind::Scrolling:
        showDetail("");
        return;
    case ReportPageCommand::Kind::Focus: {
        // A name sent for data drawn before the present ones names no graph the page shows now.
        if (!processor->holdsGraph(Value(command.graphId())))
            return;
        m_currentGraphId = Value(command.graphId());
        updateFollowEnabled();
        Value cached = processor->focusedDic().get(processor->focusKeyForGraphId(m_currentGraphId));
        // A known follow state is used without asking again. On the grid side the button is left
        // alone, because there it shows the state of the whole report.
        if (QXCommonUtil::checkNotNull(cached)) {
            if (!m_isShowReportGrid)
                setFollowButton(cached.boolValue());
            return;
        }
        // The answer may come after the user has gone back to the grid, so the side is tested when
        // it arrives and not when the question is sent.
        processor->checkIsFocusWithGraphId(m_currentGraphId, qx::weakLambda(this, [](QXLandscapeReportViewController& self, const QXOutcome& outcome) {
            if (outcome.success() && !self.m_isShowReportGrid)
                self.setFollowButton(self.m_dataProcessor->isFocused());
        }));
        return;
    }
    case ReportPageCommand::Kind::DataLink:
        if (command.linkTarget().isDictionary())
            linkDataWithObj(command.linkTarget());
        return;
    case ReportPageCommand::Kind::Unknown:
        return;
    }
}

// Shows a cell's full text in a strip under the bar; an empty text closes it. Actions that replace
// or cover the rows call it with an empty text. The strip is built once and used again with a new
// frame.
void QXLandscapeReportViewController::showDetail(const std::string& text)
{
    if (text.empty()) {
        m_detailText.reset();
        if (m_cellDetailView)
            m_cellDetailView->removeFromSuperview();
        return;
    }
    m_detailText = text;
    Size size = landscapeSize();
    if (!m_cellDetailView) {
        m_cellDetailView = std::make_shared<View>();
        m_cellDetailView->setBackgroundColor(Color(1, 251 / 255.0, 222 / 255.0, 0.9));
        m_cellDetailsTextView = std::make_shared<TextView>();
        m_cellDetailsTextView->setEditable(false);
        m_cellDetailsTextView->setBackgroundColor(Color::clearColor());
        m_cellDetailView->addSubview(m_cellDetailsTextView);
    }
    // Estimates the lines at 7 points for each byte of the text. On a width of 667, 200 bytes give
    // 1400 / 629, rounded up to 3 lines and a height of 3 * 18 + 20 = 74. An estimate below one
    // line counts as one.
    double lines = std::max(1.0, std::ceil(static_cast<double>(text.size()) * 7 / (size.width - 38)));
    // The strip never reaches over the action bar; longer text scrolls inside the text view.
    double height = std::min(size.height - barHeight - actionBarHeight, lines * 18 + 20);
    m_cellDetailView->setFrame(Rect(0, barHeight, size.width, height));
    m_cellDetailsTextView->setFrame(Rect(15, 5, size.width - 30, height - 10));
    m_cellDetailsTextView->setText(text);
    view()->addSubview(m_cellDetailView);
    view()->bringSubviewToFront(m_navigationBar.get());
}

// Opens the target of a link tapped in the grid. Forms and workflows go through the registry,
// while a report opens in a new screen of this same class, so links can be followed from report to
// report and each closed again on its own.
void QXLandscapeReportViewController::linkDataWithObj(const Value& target)
{
    // A link of a kind this page does not name opens as a report, as one of the third kind does.
    auto type = reportLinkTypeFromValue(target.get("linkType")).value_or(ReportLinkType::Report);
    if (type == ReportLinkType::FormInstance) {
        QXScreenRegistry::openFormInstance(*this, target.get("title"), target.get("tplId"), target.get("instanceId"),
            target.get("roleAction").get("U").boolValue());
        return;
    }
    if (type == ReportLinkType::WorkflowInstance) {
        QXScreenRegistry::openWorkflowInstance(*this, target.get("title"), target.get("tplId"), target.get("instanceId"), target);
        return;
    }
    auto screen = std::make_shared<QXLandscapeReportViewController>();
    screen->setTitle(target.get("title").stringValue());
    screen->setReportTplId(target.get("tplId"));
    screen->setQueryString(target.get("queryString"));
    screen->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    presentViewController(screen, true);
}

// Sends the processor's present rows to the grid page already loaded and brings the paging
// controls into line with them. Unlike the LoadGrid answer it passes no template, so the columns'
// definition is taken to be unchanged.
void QXLandscapeReportViewController::loadData()
{
    // The detail shows a cell of the rows the grid is about to leave: a sort, a grouping, a query
    // or another page puts other rows in its place.
    showDetail("");
    auto processor = dataProcessor();
    if (m_reportWebView)
        m_reportWebView->stringByEvaluatingJavaScriptFromString(
            ReportPageText::loadData(processor->reportData(), processor->currentGroupField(), ReportPageText::gridCells(processor->pageRows()), processor->pageGroups()));
    updatePagingButtons();
}

// Works out the paging buttons and the page text from the processor's counts. The early return
// matters because actionButton would otherwise build the buttons before the screen is ready for
// them.
void QXLandscapeReportViewController::updatePagingButtons()
{
    if (m_actionButtons.empty())
        return;
    actionButton(ActionPrevious)->setEnabled(currentPageNum() > 1);
    // Next is off when the two numbers are equal, which covers the last page and also "0/0", where
    // there is nothing to turn to.
    actionButton(ActionNext)->setEnabled(currentPageNum() != pageCount());
    if (m_pagesLabel)
        m_pagesLabel->setText(pagesText());
}

// Gives the callback for a request that replaces the grid's rows. It must be called before the
// processor is changed, as it remembers the row count, sort and grouping that belong to the rows
// on show. Success draws the new rows; failure puts these values back.
std::function<void(const QXOutcome&)> QXLandscapeReportViewController::showAnswerOrKeepShownPage()
{
    auto processor = dataProcessor();
    struct Shown {
        int64_t count;
        Value sort;
        Value dir;
        Value groupField;
    } shown { processor->reportDataCount(), processor->currentSort(), processor->currentDir(), processor->currentGroupField() };
    return qx::weakLambda(this, [shown](QXLandscapeReportViewController& self, const QXOutcome& outcome) {
        if (outcome.success()) {
            self.loadData();
            // After a first load that failed, these are the first rows of the saved query shown.
            showLeftOutConditionsAlert(*self.dataProcessor());
            return;
        }
        // The grid still shows the rows it had: its page number, the next page and the column
        // menu's sort and grouping stay those of these rows.
        auto processor = self.dataProcessor();
        processor->setReportDataCount(shown.count);
        processor->setCurrentSort(shown.sort);
        processor->setCurrentDir(shown.dir);
        processor->setCurrentGroupField(shown.groupField);
        self.updatePagingButtons();
        QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
    });
}

// Loads the page that starts at the given row, counted from 0. The start is written as the
// processor's row count, from where the append goes on. The callback is made first, or it would
// remember the new start instead of the shown one.
void QXLandscapeReportViewController::changePage(int64_t start)
{
    auto done = showAnswerOrKeepShownPage();
    dataProcessor()->setReportDataCount(start);
    dataProcessor()->appendDataWithFinishedBlock(std::move(done));
}

// Takes the row of the page list, counted from 0. With a pageSize of 20, row 2 starts at 40 and
// shows the third page. A row outside the pages does nothing, not even close the list.
void QXLandscapeReportViewController::selectPage(int64_t index)
{
    if (index < 0 || index >= pageCount())
        return;
    changePage(index * pageSize);
    endEdit();
}

// One handler serves the six buttons under the grid and tells them apart by tag.
void QXLandscapeReportViewController::onActionButtonClicked(Button& sender)
{
    switch (sender.tag()) {
    case ActionPrevious:
        // The count marks the end of the shown page, so its start is one page back and the
        // previous page's start two. With a pageSize of 20 and a count of 60, page 2 is asked for
        // from row 20. The lower limit of 0 keeps the start from going negative.
        changePage(std::max<int64_t>(0, dataProcessor()->reportDataCount() - 2 * pageSize));
        break;
    case ActionNext:
        changePage(dataProcessor()->reportDataCount());
        break;
    case ActionZoomOut:
        reportWebView()->stringByEvaluatingJavaScriptFromString(ReportPageText::zoomOut());
        break;
    case ActionZoomIn:
        reportWebView()->stringByEvaluatingJavaScriptFromString(ReportPageText::zoomIn());
        break;
    case ActionPageList:
        if (pageCount() >= 2) {
            Value pages = Value::array();
            // The titles count from 1 and the chosen row from 0, so the row goes to selectPage as
            // it is.
            for (int64_t page = 1; page <= pageCount(); ++page)
                pages.append(Value("第 " + std::to_string(page) + " 页"));
            selectMenuView()->setTag(SelectMenuPages);
            conditionEditors()->showChoices(qx::sharedFrom(&sender), pages, qx::weakLambda(this, [](QXLandscapeReportViewController& self, long row, const std::string&) {
                self.selectPage(row);
            }));
        }
        break;
    case ActionFullScreenOn:
        setFullScreen(true);
        break;
    case ActionFullScreenOff:
        setFullScreen(false);
        break;
    default:
        break;
    }
}

// Hides the bar and gives its room to the grid, or brings it back. The button is looked up before
// its tag is swapped; the new tag is what makes the next tap do the opposite.
void QXLandscapeReportViewController::setFullScreen(bool on)
{
    showDetail("");
    auto button = actionButton(on ? ActionFullScreenOn : ActionFullScreenOff);
    m_navigationBar->setHidden(on);
    reportWebView()->scrollView()->setContentInset(EdgeInsets { on ? 0.0 : barHeight, 0, actionBarHeight, 0 });
    // The reload starts the page afresh; a LoadGrid it then sends is answered in handleCommand
    // like the first one.
    reportWebView()->reload();
    button->setImage(ImageCatalog::named(on ? "icon_full_scr2" : "icon_full_scr1"));
    button->setTag(on ? ActionFullScreenOff : ActionFullScreenOn);
}

// Freezes the selected column, or thaws it if the screen's list holds it already. The page gets
// the same script in both cases, so the list here and the page's own state must change together.
// The menu must have been built, as its first entry is retitled.
void QXLandscapeReportViewController::lockGridList()
{
    std::string field = m_selectedFiled.stringValue();
    if (m_lockedListDic.contains(field)) {
        m_lockedListDic.remove(field);
        m_menuItems[0]->title = freezeTitle;
    } else {
        m_lockedListDic.set(field, m_selectedFiled);
        m_menuItems[0]->title = thawTitle;
    }
    reportWebView()->stringByEvaluatingJavaScriptFromString(ReportPageText::lock(m_selectedFiled));
}

// Common path for sorting and grouping. The shown state is remembered before set changes the
// processor, so that a failed reload can bring back the former sort and grouping.
void QXLandscapeReportViewController::reloadThenLoadData(const std::function<void(QXReportDataProcessor&)>& set)
{
    auto done = showAnswerOrKeepShownPage();
    set(*dataProcessor());
    dataProcessor()->reloadDataWithFinishedBlock(std::move(done));
}

// Sorts by the column of the last cell tapped and keeps the grouping as it is. sortDESC differs
// just in the direction.
void QXLandscapeReportViewController::sortASC()
{
    reloadThenLoadData([field = m_selectedFiled](QXReportDataProcessor& processor) {
        processor.setCurrentSort(field);
        processor.setCurrentDir(Value("ASC"));
    });
}

void QXLandscapeReportViewController::sortDESC()
{
    reloadThenLoadData([field = m_selectedFiled](QXReportDataProcessor& processor) {
        processor.setCurrentSort(field);
        processor.setCurrentDir(Value("DESC"));
    });
}

// Leaves the current sort in force, since only the grouping field is set.
void QXLandscapeReportViewController::groupedBy()
{
    reloadThenLoadData([field = m_selectedFiled](QXReportDataProcessor& processor) { processor.setCurrentGroupField(field); });
}

// Image and tag change together here: the tag is what the next tap acts on, so changing one
// without the other would make the button do something else than it shows.
void QXLandscapeReportViewController::setFollowButton(bool followed)
{
    focusButton()->setImage(ImageCatalog::named(followed ? "icon_focus2" : "icon_focus1"));
    focusButton()->setTag(followed ? 1 : 0);
}

// An empty id asks for the state of the report itself. Where no state has been stored yet, the
// button keeps what it showed.
void QXLandscapeReportViewController::followStateFromCache(const Value& graphId)
{
    Value cached = dataProcessor()->focusedDic().get(dataProcessor()->focusKeyForGraphId(graphId));
    if (QXCommonUtil::checkNotNull(cached))
        setFollowButton(cached.boolValue());
}

// Index 1 brings the chart to the front, any other index the grid. The side is stored before
// updateFollowEnabled is called, as that method reads it. The query and column menu buttons serve
// the grid and go off on the chart side.
void QXLandscapeReportViewController::segmentChange(long index)
{
    if (index == 1) {
        moreOperatorButton()->setEnabled(false);
        sureButton()->setEnabled(false);
        m_isShowReportGrid = false;
        updateFollowEnabled();
        followStateFromCache(m_currentGraphId);
        view()->bringSubviewToFront(graphWebView().get());
        // Bringing the chart forward puts it over the bar too, so the bar has to follow.
        view()->bringSubviewToFront(m_navigationBar.get());
        // A page still loading has not drawn yet: the bar's progress runs until it has.
        if (m_graphPage == GraphPage::Loading) {
            // webViewDidFinishLoad or webViewDidFailLoad ends this wait, and going back to the
            // grid gives it up.
            m_graphAwaited = true;
            updateProgress();
            return;
        }
        if (!m_graphLoadSuccess)
            QXProgressHUD::alertWithTitle(Value("图表数据已被破坏！"), Value());
        return;
    }
    if (m_graphAwaited) {
        m_graphAwaited = false;
        updateProgress();
    }
    sureButton()->setEnabled(true);
    m_isShowReportGrid = true;
    updateFollowEnabled();
    // The column menu comes back just when a cell has been tapped before, as its entries need a
    // column.
    moreOperatorButton()->setEnabled(QXCommonUtil::checkNotNull(m_selectedFiled));
    followStateFromCache(Value());
    view()->sendSubviewToBack(graphWebView().get());
    QXProgressHUD::hudDismiss();
}

void QXLandscapeReportViewController::onFocusChange()
{
    // A title typed when the button was tapped is being saved, which may replace the query the
    // button shows: the tap acts on the query that stands once the save has ended, as it would had
    // the return key finished the input before the tap.
    dataProcessor()->afterSaves(qx::weakLambda(this, [](QXLandscapeReportViewController& self) { self.changeFollow(); }));
}

void QXLandscapeReportViewController::changeFollow()
{
    // A follow acts only on what is shown: the chart side without a graph (the query's data came
    // meanwhile, and have none) follows nothing, and never the report in the graph's place.
    if (!m_isShowReportGrid && !chartShowsGraph())
        return;
    // An empty id makes the processor act on the report, a graph's id on that graph.
    Value graphId = m_isShowReportGrid ? Value() : m_currentGraphId;
    // The direction is fixed before the request goes out, and the button changes when the request
    // has succeeded. After a failure it still shows the state that holds.
    bool follow = focusButton()->tag() == 0;
    auto block = qx::weakLambda(this, [follow](QXLandscapeReportViewController& self, const QXOutcome& outcome) {
        if (outcome.success())
            self.setFollowButton(follow);
    });
    if (follow)
        dataProcessor()->addPositionFocusWithGraphId(graphId, block);
    else
        dataProcessor()->removePositionFocusWithGraphId(graphId, block);
}

// Opens the text input for the title of a query to be saved. Nothing is saved here; inputDone does
// that when the input is finished.
void QXLandscapeReportViewController::onSaveReport()
{
    if (!dataProcessor()->checkCanSave())
        return;
    auto field = inputTextField();
    // Tag 1 marks the text as a title; inputDone and coverTapped read it to tell a title from a
    // condition's value.
    field->setTag(1);
    field->setText("");
    Value defaultTitle = dataProcessor()->defaultTitle();
    // The default title is shown as a hint just when there is one. A field left empty is saved
    // under that same title.
    field->setPlaceholder(defaultTitle.stringValue().empty() ? std::string() : "默认：" + defaultTitle.stringValue());
    beginInput("请设置一个便于识别的个性标题");
}

// Tag 2 makes the query button finish the input; inputDone or coverTapped must set it to another
// role afterwards.
void QXLandscapeReportViewController::beginInput(const std::string& declaration)
{
    // The bar stays in front of the input, since its query button finishes it.
    sureButton()->setTag(2);
    conditionEditors()->showTextInput(declaration);
    view()->bringSubviewToFront(m_navigationBar.get());
}

// Finishes either kind of text input. A condition's value is written into its row and the query
// button goes back to running the query; a title is saved and the button goes back to opening the
// panel. The button's tag is left for onSureButtonClicked to read.
void QXLandscapeReportViewController::inputDone()
{
    auto field = inputTextField();
    if (field->tag() != 1) {
        sureButton()->setTag(1);
        conditionEditors()->writeText();
        endEdit();
        return;
    }
    sureButton()->setTag(0);
    std::string newTitle = field->text().empty() ? dataProcessor()->defaultTitle().stringValue() : field->text();
    // Read before setTitle replaces it, because the failure branch below needs it.
    std::string oldTitle = title();
    setTitle(newTitle);
    titleLabel()->setText(newTitle);
    // A strong reference on purpose, unlike the weak callbacks elsewhere: the screen lives until
    // the save has answered, so its title can still be put back and the result told.
    auto self = qx::sharedFrom(this);
    dataProcessor()->saveReportDataWithTitle(Value(newTitle), [self, oldTitle](const QXOutcome& outcome) {
        if (outcome.success()) {
            // The button goes back to not followed, the state it shows for the query just saved.
            self->setFollowButton(false);
            QXProgressHUD::hudCompleteWithTitle(Value("已加入查询历史"));
            return;
        }
        // The title was shown before the save; a failed save puts the old one back and says why,
        // unless the sender has.
        self->setTitle(oldTitle);
        self->titleLabel()->setText(oldTitle);
        QXFailureAlert::showUnlessTold("保存失败", outcome);
    });
    endEdit();
}

// Does nothing unless a text input is on screen, which its superview tells. The member is tested
// directly so that a mere tap on the bar does not create the editors.
void QXLandscapeReportViewController::finishTextInput()
{
    if (m_conditionEditors && m_conditionEditors->inputWindow()->superview())
        inputDone();
}

void QXLandscapeReportViewController::endEdit()
{
    conditionEditors()->endEdit();
}

// Leaves an input without writing or saving its text. The query button's role depends on what was
// typed: after a condition's value, field tag 0, it runs the query again; after a title it opens
// the panel.
void QXLandscapeReportViewController::coverTapped()
{
    // A text input left without finishing it gives the query button back its role from before.
    if (conditionEditors()->inputWindow()->superview())
        sureButton()->setTag(inputTextField()->tag() == 0 ? 1 : 0);
    endEdit();
}

// Acts by the role the tag holds at the time of the tap. Any tag other than 1 or 2 opens the
// panel.
void QXLandscapeReportViewController::onSureButtonClicked()
{
    switch (sureButton()->tag()) {
    case 2:
        // The button acts on the first tap while a text is typed: on the query panel a condition's
        // value goes into its row and the query runs with it; a saved query's title is saved.
        inputDone();
        // inputDone has changed the tag by now: 1 after a condition's value, 0 after a title. So
        // saving a title does not run a query, and a value typed on the open panel does.
        if (sureButton()->tag() == 1 && m_conditionInputShown)
            runQuery();
        return;
    case 1:
        runQuery();
        return;
    default:
        showConditionInputView();
        return;
    }
}

// The callback is made while the processor still holds the shown rows' state, as an argument is
// evaluated before the call begins. A failed query therefore leaves the grid and its paging as
// they were.
void QXLandscapeReportViewController::runQuery()
{
    // The query runs from offset 0 with the conditions rebuilt from the rows; the panel closes at
    // once, and the grid shows the answer when it comes.
    dataProcessor()->startFilterWithFinishedBlock(showAnswerOrKeepShownPage());
    hiddeConditionInputView();
}

// Built once and placed just below the screen's lower edge, from where showConditionInputView
// slides it up. Its height is the screen's less the bar's, so that it fills the room under the bar
// when shown.
std::shared_ptr<TableView> QXLandscapeReportViewController::conditionInputView()
{
    if (!m_conditionInputView) {
        Size size = landscapeSize();
        // The rows are the shared query condition rows of the report screens, one per query
        // condition; their edits come to this screen's own editors, which write back into the row.
        m_conditionTable = ReportQueryConditionTable::create(m_dataProcessor,
            qx::weakLambda(this, [](QXLandscapeReportViewController& self, std::shared_ptr<View> control, const std::string& header, const Value& oldValue, int editType, const Value& list, ReportQueryConditionTable::Writer writer) { self.editCondition(std::move(control), header, oldValue, editType, list, std::move(writer)); }));
        m_conditionInputView = m_conditionTable->tableView();
        m_conditionInputView->setFrame(Rect(0, size.height, size.width, size.height - barHeight));
        m_conditionInputView->setBackgroundColor(Color::whiteColor());
        m_conditionInputView->setSeparatorStyle(TableViewCellSeparatorStyle::None);
        m_conditionInputView->setTableFooterView(std::make_shared<View>());
    }
    return m_conditionInputView;
}

// Opens the query panel and turns the bar into the panel's own. The tags of the query and close
// buttons change with it, so that they run the query and close the panel; hiddeConditionInputView
// undoes each of these changes.
void QXLandscapeReportViewController::showConditionInputView()
{
    Size size = landscapeSize();
    showDetail("");
    // The bar shows only the close button, the title "筛选" and the button that runs the query.
    bool sharedBar = m_navigationBar != nullptr && dynamic_cast<QXCustomNavigationBar*>(m_navigationBar.get());
    auto& barViews = m_navigationBar->subviews();
    // In a shared bar the first subview is left visible and hiding starts at index 1. The plain
    // strip starts at 0. The three controls the panel needs are shown again one by one below.
    for (size_t i = sharedBar ? 1 : 0; i < barViews.size(); ++i)
        barViews[i]->setHidden(true);
    auto sure = sureButton();
    sure->setFrame(Rect(size.width - 44, 20, 44, 33));
    sure->setImage(ImageCatalog::named("icon_sure"));
    sure->setTag(1);
    sure->setHidden(false);
    backButton()->setTag(1);
    backButton()->setHidden(false);
    auto label = titleLabel();
    label->setFrame(Rect(size.width / 2 - 50, 20, 100, 33));
    label->setTextAlignment(TextAlignment::Center);
    label->setText("筛选");
    label->setHidden(false);

    auto panel = conditionInputView();
    if (!panel->superview())
        view()->addSubview(panel);
    view()->bringSubviewToFront(m_navigationBar.get());
    if (m_conditionTable) {
        // Done at each opening, so the rows show the processor's present conditions and a table
        // made before the processor existed gets it now.
        m_conditionTable->setDataProcessor(m_dataProcessor);
        m_conditionTable->reloadData();
    }
    m_conditionInputShown = true;
    View::animate(0.2, [panel] { panel->setFrame(Rect(0, barHeight, panel->frame().width(), panel->frame().height())); });
}

// Closes the panel and gives the bar back its usual look, with the frames that sureButton and
// createUI gave. Both the query and the close button end here, so the conditions typed are kept or
// used by the caller, not by this method.
void QXLandscapeReportViewController::hiddeConditionInputView()
{
    Size size = landscapeSize();
    for (auto& barView : m_navigationBar->subviews())
        barView->setHidden(false);
    auto sure = sureButton();
    sure->setImage(ImageCatalog::named("icon_filter1"));
    sure->setFrame(Rect(size.width - 93, 20, 44, 33));
    sure->setTag(0);
    backButton()->setTag(0);
    auto label = titleLabel();
    label->setText(title());
    auto tpl = m_dataProcessor ? m_dataProcessor->reportTplModel() : nullptr;
    // The title's place depends on the segment, which stands in the bar only for a template with
    // graphs.
    if (tpl && tpl->hasGraphs()) {
        label->setFrame(Rect(70, 20, size.width - 130, 33));
        label->setTextAlignment(TextAlignment::Left);
    } else {
        label->setFrame(Rect(200, 20, size.width - 400, 34));
        label->setTextAlignment(TextAlignment::Center);
    }
    m_conditionInputShown = false;
    auto panel = conditionInputView();
    View::animate(
        0.2, [panel, size] { panel->setFrame(Rect(0, size.height, panel->frame().width(), panel->frame().height())); },
        qx::weakLambda(this, [](QXLandscapeReportViewController& self, bool) { self.endEdit(); }));
}

// The menu hangs from a rectangle of no width, 23 points left of the button's right edge and so
// close to its middle. On a width of 667 that is 667 - 23 = 644.
void QXLandscapeReportViewController::showGridOperatorButtons()
{
    auto button = moreOperatorButton();
    Rect anchor(button->frame().maxX() - 23, 23, 0, 30);
    m_columnMenu = QXPopMenu::showMenuInView(*view(), anchor, m_menuItems);
    view()->bringSubviewToFront(m_navigationBar.get());
}

// Receives a tap on a condition row and opens the editor of the row's kind; the writer carries the
// new value back into the row.
void QXLandscapeReportViewController::editCondition(std::shared_ptr<View> control, const std::string& headerName, const Value& oldValue,
    int editType, const Value& dataSource, ConditionWriter writer)
{
    auto editors = conditionEditors();
    // The same list view serves the pages and the choices, so its tag tells which of them it
    // shows.
    if (editType == EditChoice)
        selectMenuView()->setTag(SelectMenuChoices);
    editors->editCondition(control, headerName, oldValue, editType, dataSource, std::move(writer));
    // A text needs the query button to finish it, so its role changes and the bar comes in front
    // of the input. Choices and dates leave the button's role as it was.
    if (editType == EditText) {
        sureButton()->setTag(2);
        view()->bringSubviewToFront(m_navigationBar.get());
    }
}

std::shared_ptr<TableView> QXLandscapeReportViewController::selectMenuView()
{
    return conditionEditors()->selectMenuView();
}

// With no editors made yet the list is empty; asking does not create them, and neither does
// coverView.
std::vector<std::string> QXLandscapeReportViewController::selectMenuTexts() const
{
    return m_conditionEditors ? m_conditionEditors->choiceTexts() : std::vector<std::string>();
}

void QXLandscapeReportViewController::selectMenuRow(long row)
{
    conditionEditors()->chooseRow(row);
}

std::shared_ptr<DatePicker> QXLandscapeReportViewController::datePicker()
{
    return conditionEditors()->datePicker();
}

std::shared_ptr<View> QXLandscapeReportViewController::dateSelectWindow()
{
    return conditionEditors()->dateSelectWindow();
}

std::shared_ptr<View> QXLandscapeReportViewController::coverView() const
{
    return m_conditionEditors ? m_conditionEditors->coverView() : nullptr;
}

void QXLandscapeReportViewController::showDatePickerWithDate(const Value& oldValue)
{
    conditionEditors()->showDatePicker(oldValue);
}

void QXLandscapeReportViewController::selectDateDone()
{
    conditionEditors()->selectDateDone();
}

void QXLandscapeReportViewController::cancelSelectDate()
{
    conditionEditors()->cancelSelectDate();
}

// Closes the query panel if it is open, and otherwise leaves the screen.
void QXLandscapeReportViewController::backAction()
{
    if (backButton()->tag() == 1) {
        hiddeConditionInputView();
        return;
    }
    // The chart leaves with the screen: the reload's chart data are not drawn on it.
    m_graphDataObserver.cancel();
    // No callback is passed, as this screen is closing and will not draw the rows.
    dataProcessor()->reloadDataWithFinishedBlock(nullptr);
    setModalTransitionStyle(ModalTransitionStyle::PartialCurl);
    dismissViewControllerAnimated(true);
}
