/*
 * Drives a track playback screen: it reads a configuration row, loads a report through the
 * variant's processor, then builds a map with a sliding query panel. viewDidLoad starts the load,
 * whose callback calls createUI and then firstLoadFinished or firstLoadFailed. From there the
 * panel's handle is in control: filterBegin opens the panel or runs the query, depending on the
 * state kept in the handle's tag. Edits of the condition rows go through editCondition to one
 * shared set of editors. Callbacks into the screen go through weakLambda, so a late answer does
 * not keep the screen alive.
 */
#include "attendance/QXLocusPlaybackViewController.h"

#include "attendance/QXLocusPaoPaoView.h"
#include "attachments/QXAttachmentsModel.h"
#include "attachments/QXImageBrowseViewController.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/QXDataService.h"
#include "net/QXFailureAlert.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/maps/MapView.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "report/QXReportTableViewCell.h"
#include "report/model/QXReportDataProcessor.h"
#include "report/model/QXReportLineModel.h"
#include "report/model/QXReportQueryModel.h"
#include "report/query/ReportQueryConditionTable.h"
#include "report/query/ReportQueryEditors.h"

#include <algorithm>

using namespace qx;

QXLocusPlaybackViewController::QXLocusPlaybackViewController()
{
    // Set in the constructor so that it holds before the base class's viewDidLoad runs.
    setIsNeedTableView(*this, false);
}

QXLocusPlaybackViewController::~QXLocusPlaybackViewController() = default;

// Adds rows until the limit is passed. On a screen 667 high the limit is (667 - 64) * 0.618, about
// 372.7: three rows of 50 give 40 + 150 = 190, while the seventh such row reaches 390 and the
// limit is returned. Without rows the result is the handle alone, 40.
double QXLocusPlaybackViewController::filterWindowHeightFor(const std::vector<double>& rowHeights, double screenHeight)
{
    double most = (screenHeight - barHeight) * panelShare;
    double height = handleHeight;
    for (double row : rowHeights) {
        height += row;
        if (height > most)
            return most;
    }
    return height;
}

void QXLocusPlaybackViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::whiteColor());
    auto bar = ownBar(*this);
    if (bar && bar->leftButton()) {
        bar->leftButton()->setImage(ImageCatalog::named("icon_close_filter"));
        // The bar stays in front of the text input and its cover: a value being typed reaches its
        // condition before the screen goes.
        bar->leftButton()->addAction(ControlEventTouchUpInside, weakLambda(this, [](QXLocusPlaybackViewController& self, Control& sender) {
            self.finishTextInput();
            if (auto bar = customNavigationBar(self))
                bar->backAction(static_cast<Button&>(sender));
        }));
    }

    // Without an instance id there is no row to look up, and the screen keeps just its bar.
    if (!QXCommonUtil::checkNotNull(m_configInstanceId))
        return;
    auto lookup = QXDataService::getClientConfigInstancesWithFunctionName(TrackConfigRecord::functionName, Value(configItemName()), Value(),
        m_configInstanceId, Value());
    // Without its row the screen has nothing to query and stays empty under its bar.
    if (!lookup.value.isDictionary())
        return;
    // The record is stored before queryProcessor() is called, so a variant can set up its
    // processor from configDatas().
    m_configDatas = TrackConfigRecord(lookup.value);
    auto processor = queryProcessor();
    processor->loadDataWithFinishedBlock(weakLambda(this, [](QXLocusPlaybackViewController& self, const QXOutcome& outcome) {
        // The panel is built before the outcome is looked at: after a failure it is the user's
        // means to query again, and firstLoadFinished can count on the map and the handle being
        // there.
        self.createUI();
        if (!outcome.success()) {
            self.firstLoadFailed(outcome);
            return;
        }
        self.firstLoadFinished();
    }));
}

void QXLocusPlaybackViewController::firstLoadFailed(const QXOutcome& outcome)
{
    // The busy notice goes; a failure the sender has told is not told again.
    QXProgressHUD::hudDismiss();
    QXFailureAlert::showUnlessTold("查询失败", outcome);
}

// Needs the processor's conditions, whose heights size the panel, so it runs after the first load.
// The flag keeps a second call from adding another map and panel.
void QXLocusPlaybackViewController::createUI()
{
    if (m_createdUI)
        return;
    m_createdUI = true;
    Size screen = Screen::mainScreen().size();
    auto processor = queryProcessor();
    std::vector<double> heights;
    for (auto& condition : processor->reportQueryColumns())
        heights.push_back(condition->height());
    m_filterWindowHeight = filterWindowHeightFor(heights, screen.height);

    auto map = mapViewForLayout();
    // The map fills the room between the bar and the closed panel's handle: on a screen 667 high
    // it starts at 64 and is 563 high.
    map->setFrame(Rect(0, barHeight, screen.width, screen.height - barHeight - handleHeight));
    view()->addSubview(map);

    // The panel has its full height from the start but begins 40 points above the bottom edge, so
    // only the handle shows and the rest lies below the screen. Opening and closing change its top
    // alone.
    m_filterWindow = std::make_shared<View>(Rect(0, screen.height - handleHeight, screen.width, m_filterWindowHeight));
    m_filterWindow->setBackgroundColor(Color::whiteColor());
    m_filterWindow->setShadowColor(Color::blackColor());
    m_filterWindow->setShadowOffset(Size(0, 0));
    m_filterWindow->setShadowOpacity(0.4);
    m_filterWindow->setShadowRadius(3);
    view()->addSubview(m_filterWindow);

    m_filterButton = std::make_shared<Button>(Rect(0, 0, screen.width, handleHeight), ButtonType::Custom);
    m_filterButton->setTitle("筛选");
    m_filterButton->setTitleColor(QXColorMaker::gray171717WithAlpha(1));
    m_filterButton->titleLabel()->setFont(Font::systemFontOfSize(14));
    m_filterButton->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(0.6));
    m_filterButton->setBorderWidth(0.5);
    // The tag is the only place where the panel's state is kept; panelState casts it back, so
    // nothing else may use the tag.
    m_filterButton->setTag(static_cast<int>(TrackPanelState::Collapsed));
    m_filterButton->addAction(ControlEventTouchUpInside, weakLambda(this, [](QXLocusPlaybackViewController& self, Control&) { self.filterBegin(); }));
    m_filterWindow->addSubview(m_filterButton);

    // The table does not edit by itself: it hands the tapped control, the old value and a writer
    // to editCondition, and the writer carries the new value back.
    m_conditionTable = ReportQueryConditionTable::create(processor,
        weakLambda(this, [](QXLocusPlaybackViewController& self, std::shared_ptr<View> control, const std::string& header, const Value& oldValue, int editType,
                             const Value& list, ReportQueryConditionTable::Writer writer) { self.editCondition(std::move(control), header, oldValue, editType, list, std::move(writer)); }));
    auto table = m_conditionTable->tableView();
    // The rows get what the handle leaves: 150 of a panel of 190. When the panel's height was
    // limited, the table is shorter than its rows and scrolls.
    table->setFrame(Rect(0, handleHeight, screen.width, std::max(0.0, m_filterWindowHeight - handleHeight)));
    table->setBackgroundColor(Color::whiteColor());
    table->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    table->setTableFooterView(std::make_shared<View>());
    table->setScrollIndicatorInsets(EdgeInsets { 0, 0, 0, -3 });
    m_filterWindow->addSubview(table);
}

// Null until createUI has run.
std::shared_ptr<TableView> QXLocusPlaybackViewController::queryColumnsTableView() const
{
    return m_conditionTable ? m_conditionTable->tableView() : nullptr;
}

// Built on first use and kept, so all conditions share one text input, which finishTextInput
// relies on to find an open edit.
std::shared_ptr<ReportQueryEditors> QXLocusPlaybackViewController::editors()
{
    if (!m_editors) {
        ReportQueryEditors::Options options;
        options.host = qx::weakLambda(this, [](QXLocusPlaybackViewController& self) -> std::shared_ptr<View> {
            return self.view();
        });
        options.inputTop = [] { return barHeight; };
        options.labelInset = 10;
        options.fieldInset = 5;
        // A list stays under the bar and above the screen's bottom edge.
        options.menuTopMargin = barHeight + 5;
        options.menuBottomMargin = 5;
        options.returnKey = qx::weakLambda(this, [](QXLocusPlaybackViewController& self, TextField&) { self.finishTextInput(); });
        // The code is looked up in the processor's map at the time of the call, not copied when
        // the editors are built.
        options.operatorCode = qx::weakLambda(this, [](QXLocusPlaybackViewController& self, const std::string& label) {
            return self.queryProcessor()->operatorsMap().get(label);
        });
        m_editors = ReportQueryEditors::create(std::move(options));
    }
    return m_editors;
}

void QXLocusPlaybackViewController::finishTextInput()
{
    // The input counts as open while its window has a superview. Without this test, leaving the
    // screen with no edit under way would write a text that nobody is typing.
    if (!m_editors || !m_editors->inputWindow()->superview())
        return;
    // The text has to be written before the edit ends, as ending it closes the input.
    m_editors->writeText();
    m_editors->endEdit();
}

void QXLocusPlaybackViewController::editCondition(std::shared_ptr<View> control, const std::string& headerName, const Value& oldValue, int editType,
    const Value& dataSource, std::function<void(const Value&, const Value&)> writer)
{
    editors()->editCondition(control, headerName, oldValue, editType, dataSource, std::move(writer));
}

// Before the handle exists the panel counts as collapsed.
TrackPanelState QXLocusPlaybackViewController::panelState() const
{
    return m_filterButton ? static_cast<TrackPanelState>(m_filterButton->tag()) : TrackPanelState::Collapsed;
}

// Changes only the handle's look and tag; moving the panel is left to filterBegin and
// hideFilterWindow, which call this when their slide ends.
void QXLocusPlaybackViewController::setPanelState(TrackPanelState state)
{
    if (!m_filterButton)
        return;
    m_filterButton->setTag(static_cast<int>(state));
    switch (state) {
    case TrackPanelState::Collapsed:
        m_filterButton->setTitle("筛选");
        m_filterButton->setImage(ImageCatalog::named("icon_filter"));
        break;
    case TrackPanelState::Expanded:
        m_filterButton->setTitle(expandedTitle());
        m_filterButton->setImage(Image());
        break;
    case TrackPanelState::HistoryShown:
        m_filterButton->setTitle("重置");
        break;
    }
}

// A press on a collapsed panel only opens it. In the other states it runs the query and lets the
// panel go down.
void QXLocusPlaybackViewController::filterBegin()
{
    if (!m_filterWindow)
        return;
    Size screen = Screen::mainScreen().size();
    if (panelState() == TrackPanelState::Collapsed) {
        auto panel = m_filterWindow;
        double height = m_filterWindowHeight;
        // For a panel of 190 on a screen 667 high the top moves from 627 to 477. The state changes
        // when the slide is over, so a press during it still finds Collapsed and slides again
        // instead of querying. The block holds the panel itself, which keeps it alive for the
        // animation.
        View::animate(
            panelDuration, [panel, screen, height] { panel->setFrame(Rect(0, screen.height - height, screen.width, height)); },
            weakLambda(this, [](QXLocusPlaybackViewController& self, bool) { self.setPanelState(TrackPanelState::Expanded); }));
        return;
    }
    // "重置" brings the summary back: the handle says "筛选" again.
    if (panelState() == TrackPanelState::HistoryShown)
        setPanelState(TrackPanelState::Collapsed);
    QXProgressHUD::hudExecutingWithTitle(Value(queryBusyTitle()), true);
    queryProcessor()->startFilterWithFinishedBlock(weakLambda(this, [](QXLocusPlaybackViewController& self, const QXOutcome& outcome) {
        self.queryFinished(outcome);
    }));
    // The panel closes whatever the query's outcome; the result reaches the variant through
    // queryFinished.
    hideFilterWindow();
}

void QXLocusPlaybackViewController::hideFilterWindow()
{
    // While a history is drawn the panel is down already, and its handle keeps saying "重置" until
    // the summary is back, whatever the map was tapped for.
    if (!m_filterWindow || panelState() == TrackPanelState::HistoryShown)
        return;
    Size screen = Screen::mainScreen().size();
    auto panel = m_filterWindow;
    double height = m_filterWindowHeight;
    // On a panel that is already down this slides to the same place and sets Collapsed again,
    // which changes nothing visible.
    View::animate(
        panelDuration, [panel, screen, height] { panel->setFrame(Rect(0, screen.height - handleHeight, screen.width, height)); },
        weakLambda(this, [](QXLocusPlaybackViewController& self, bool) { self.setPanelState(TrackPanelState::Collapsed); }));
}

// The callout holds its row weakly, so this is null once the row has been released, for example
// after the processor's rows were replaced; callers must test it.
std::shared_ptr<QXReportLineModel> QXLocusPlaybackViewController::rowOf(const QXLocusPaoPaoView& callout)
{
    return callout.reportLineModel();
}

void QXLocusPlaybackViewController::paopaoViewClickedHeadImage(QXLocusPaoPaoView& callout)
{
    auto row = rowOf(callout);
    if (!row)
        return;
    // The browser gets the same pictures twice, as dictionaries and as models. Both come from
    // allImages() in the same order, so a position means the same picture in either list.
    Value pictures = Value::array();
    for (auto& picture : row->allImages())
        pictures.append(picture->dictionary());
    auto browser = std::make_shared<QXImageBrowseViewController>();
    browser->setDataSourceArray(pictures);
    browser->setAttachments(row->allImages());
    browser->setImageBrowseType(QXImageBrowseType::ReportPictures);
    browser->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    presentViewController(browser, true);
}

// A callout whose row is gone opens nothing; otherwise the row's default data object decides what
// is opened.
void QXLocusPlaybackViewController::paopaoViewTouchUpInside(QXLocusPaoPaoView& callout)
{
    auto row = rowOf(callout);
    if (!row)
        return;
    QXReportTableViewCell::openDefaultDataObject(*this, row->defaultDataObj());
}
