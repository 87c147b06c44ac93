#pragma once

#include "platform/base/Subscription.h"
#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx {
class Button;
class DatePicker;
class TableView;
class Label;
class SegmentedControl;
class TextField;
class TextView;
class View;
class WebView;
}
class QXPopMenu;
struct QXPopMenuItem;
class QXOutcome;
class QXReportDataProcessor;
class ReportQueryConditionTable;
class ReportQueryEditors;
class ReportPageCommand;

// One report full-screen in landscape: the grid page and, when the template has graphs, the chart
// page of the page bundle, with a native bar (close, follow, save, query, column menu, the switch
// between grid and chart) and an action bar (previous, next, zoom out, zoom in, page list, full
// screen). Presented modally; it dismisses itself. It stands only landscape, so the window turns to
// the landscape size while it is in front and back when it goes.
class QXLandscapeReportViewController : public qx::ViewController {
public:
    static constexpr int64_t pageSize = 15;
    static constexpr double barHeight = 53;
    static constexpr double actionBarHeight = 34;

    enum SelectMenuTag {
        SelectMenuPages = 0,
        SelectMenuChoices = 1,
    };

    // How a query row's control is edited.
    enum EditType {
        EditText = 0,
        EditChoice = 1,
        EditDate = 2,
    };

    // Writes an edited value (and the operator code a choice names, or none) into the query row
    // whose control was edited.
    using ConditionWriter = std::function<void(const qx::Value& value, const qx::Value& operatorCode)>;

    enum ActionTag {
        ActionPrevious = 0,
        ActionNext = 1,
        ActionZoomOut = 2,
        ActionZoomIn = 3,
        ActionPageList = 4,
        ActionFullScreenOn = 5,
        ActionFullScreenOff = 6,
    };

    QXLandscapeReportViewController();
    ~QXLandscapeReportViewController() override;

    std::string className() const override { return "QXLandscapeReportViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override { return qx::InterfaceOrientationMaskLandscapeLeft; }
    qx::InterfaceOrientation preferredInterfaceOrientationForPresentation() const override { return qx::InterfaceOrientation::LandscapeLeft; }

    const qx::Value& reportTplId() const { return m_reportTplId; }
    void setReportTplId(qx::Value value) { m_reportTplId = std::move(value); }
    const qx::Value& reportInstanceId() const { return m_reportInstanceId; }
    void setReportInstanceId(qx::Value value) { m_reportInstanceId = std::move(value); }
    const qx::Value& queryString() const { return m_queryString; }
    void setQueryString(qx::Value value) { m_queryString = std::move(value); }
    std::shared_ptr<QXReportDataProcessor> dataProcessor();
    void setDataProcessor(std::shared_ptr<QXReportDataProcessor> processor) { m_dataProcessor = std::move(processor); }

    // The landscape size of the screen: the upright screen's height by its width.
    static qx::Size landscapeSize();

    // State.
    bool isShowReportGrid() const { return m_isShowReportGrid; }
    bool graphLoadSuccess() const { return m_graphLoadSuccess; }
    const qx::Value& selectedFiled() const { return m_selectedFiled; }
    const qx::Value& lockedListDic() const { return m_lockedListDic; }
    const qx::Value& currentGraphId() const { return m_currentGraphId; }
    // Whether the chart side shows a graph that a follow can act on: the one the page named since it
    // was last asked to draw, of the chart data it was given. None before the page has named one, and
    // none after a query without charts (the page's empty state), whose data hold no graph.
    bool chartShowsGraph() const;
    int64_t pageCount() const;
    int64_t currentPageNum() const;
    // The column-menu item titles, in menu order.
    std::vector<std::string> menuTitles() const;
    std::string pagesText() const;
    // The detail pop-up's text, or none when it is closed.
    std::optional<std::string> detailText() const;

    // Views.
    std::shared_ptr<qx::WebView> reportWebView();
    std::shared_ptr<qx::WebView> graphWebView();
    std::shared_ptr<qx::SegmentedControl> segment();
    std::shared_ptr<qx::Button> focusButton();
    std::shared_ptr<qx::Button> saveButton();
    std::shared_ptr<qx::Button> sureButton();
    std::shared_ptr<qx::Button> moreOperatorButton();
    std::shared_ptr<qx::Button> backButton();
    std::shared_ptr<qx::Button> actionButton(int tag);
    std::shared_ptr<qx::Label> titleLabel();
    std::shared_ptr<qx::TextField> inputTextField();

    // Actions.
    void backAction();
    void onActionButtonClicked(qx::Button&);
    void segmentChange(long index);
    void onFocusChange();
    void onSaveReport();
    // Finishes the title input of a saved query (or a condition value).
    void inputDone();
    // Finishes the text input as the return key does, when one is open: a tap on a control of the
    // bar acts after it, so that nothing typed is lost or left under what the tap brings up.
    void finishTextInput();
    // The page list: fetches the page with that index (0 first).
    void selectPage(int64_t index);
    void lockGridList();
    void sortASC();
    void sortDESC();
    void groupedBy();
    void endEdit();

    // The column menu over the grid (freeze, sort up, sort down, group by the tapped column).
    void showGridOperatorButtons();
    std::shared_ptr<QXPopMenu> columnMenu() const { return m_columnMenu.lock(); }
    // A query row asks to edit its control: a text opens the text input, a choice the select menu
    // over the choices (the dataSource list), a date the date window; the writer takes the value.
    void editCondition(std::shared_ptr<qx::View> control, const std::string& headerName, const qx::Value& oldValue, int editType,
        const qx::Value& dataSource, ConditionWriter);
    // The select menu (the shared editors' choice list), opening down or up from its anchor where
    // there is more room.
    std::shared_ptr<qx::TableView> selectMenuView();
    // The rows the select menu shows (pages or choices) and choosing one of them.
    std::vector<std::string> selectMenuTexts() const;
    void selectMenuRow(long row);
    // The date window: the picker on the old value's day, or now when it does not read.
    void showDatePickerWithDate(const qx::Value& oldValue);
    void selectDateDone();
    void cancelSelectDate();
    std::shared_ptr<qx::DatePicker> datePicker();
    std::shared_ptr<qx::View> dateSelectWindow();
    // The cover under the text input, the select menu and the date window, or none.
    std::shared_ptr<qx::View> coverView() const;
    // The query button (sureButton): opens the query panel (tag 0), runs the query (tag 1) or
    // finishes a text input (tag 2); a condition's value finished on the open panel runs the query
    // at once.
    void onSureButtonClicked();
    // The query panel, parked below the screen until it slides up under the bar.
    std::shared_ptr<qx::TableView> conditionInputView();
    void showConditionInputView();
    void hiddeConditionInputView();
    bool isConditionInputViewShown() const { return m_conditionInputShown; }

    // Whether the bar's progress indicator runs for this screen: from the first appearance until the
    // grid page has drawn or a page failed to load, and while the chart, chosen before its page had
    // loaded, waits for it.
    bool isShowingProgress() const { return m_progressShown; }

    // Page reports (also what the web views' delegate calls).
    bool shouldStartLoad(qx::WebView&, const std::string& url);
    void webViewDidFinishLoad(qx::WebView&);
    void webViewDidFailLoad(qx::WebView&);

private:
    // Follows or stops following the query that stands, by what the button shows now.
    void changeFollow();
    // Runs the query with the panel's conditions and closes the panel.
    void runQuery();
    class PageDelegate;

    // Where the chart page stands: it draws the processor's chart data once loaded, and again each
    // time they change.
    enum class GraphPage { None, Loading, Loaded, Failed };

    // Draws the screen after the first load, whose outcome says what to tell the user.
    void drawRender(const QXOutcome& loaded);
    void createUI();
    void loadPage(qx::WebView&, const char* name);
    void loadData();
    // The completion of a query of the grid's rows, made before the query changes the processor's
    // paging, sort or grouping: it draws the answer, or leaves the grid as it was and says why.
    std::function<void(const QXOutcome&)> showAnswerOrKeepShownPage();
    void changePage(int64_t start);
    void handleCommand(qx::WebView&, const ReportPageCommand&);
    void showDetail(const std::string& text);
    void linkDataWithObj(const qx::Value& target);
    void setFollowButton(bool followed);
    void followStateFromCache(const qx::Value& graphId);
    // The follow button takes taps on the grid side, and on the chart side only while it shows a graph.
    void updateFollowEnabled();
    // Sorts or groups the rows by the selected column: set changes the processor before the reload.
    void reloadThenLoadData(const std::function<void(QXReportDataProcessor&)>& set);
    void setFullScreen(bool on);
    void updatePagingButtons();
    void updateProgress();
    void beginInput(const std::string& declaration);
    // The condition editors, shared with the portrait query sheet: over this view, the text input
    // under the bar (finished by the bar's button), a chosen date at the picker's time.
    std::shared_ptr<ReportQueryEditors> conditionEditors();
    void coverTapped();
    void hideProgress();
    // Draws the processor's chart data on the loaded chart page; with the chart in front, a drawing
    // that fails is told at once.
    void drawGraph();

    qx::Value m_reportTplId;
    qx::Value m_reportInstanceId;
    qx::Value m_queryString;
    std::shared_ptr<QXReportDataProcessor> m_dataProcessor;

    bool m_isShowReportGrid { true };
    bool m_graphLoadSuccess { false };
    GraphPage m_graphPage { GraphPage::None };
    // The chart was chosen while its page was loading: the bar's progress runs until it has drawn.
    bool m_graphAwaited { false };
    // The grid page has not drawn its first rows yet, and no page failed to load.
    bool m_gridPending { false };
    qx::Subscription m_graphDataObserver;
    bool m_drawn { false };
    bool m_progressShown { false };
    qx::Value m_selectedFiled;
    qx::Value m_lockedListDic { qx::Value::dictionary() };
    qx::Value m_currentGraphId;
    std::vector<std::shared_ptr<QXPopMenuItem>> m_menuItems;
    std::weak_ptr<QXPopMenu> m_columnMenu;
    std::shared_ptr<qx::TableView> m_conditionInputView;
    std::shared_ptr<ReportQueryConditionTable> m_conditionTable;
    std::shared_ptr<ReportQueryEditors> m_conditionEditors;
    bool m_conditionInputShown { false };
    std::optional<std::string> m_detailText;

    std::shared_ptr<qx::WebView> m_reportWebView;
    std::shared_ptr<qx::WebView> m_graphWebView;
    std::shared_ptr<PageDelegate> m_pageDelegate;
    std::shared_ptr<qx::SegmentedControl> m_segment;
    std::shared_ptr<qx::Button> m_focusButton;
    std::shared_ptr<qx::Button> m_saveButton;
    std::shared_ptr<qx::Button> m_sureButton;
    std::shared_ptr<qx::Button> m_moreOperatorButton;
    std::shared_ptr<qx::Button> m_backButton;
    std::vector<std::shared_ptr<qx::Button>> m_actionButtons;
    std::shared_ptr<qx::View> m_actionView;
    std::shared_ptr<qx::Label> m_pagesLabel;
    std::shared_ptr<qx::Label> m_titleLabel;
    std::shared_ptr<qx::View> m_navigationBar;
    std::shared_ptr<qx::View> m_cellDetailView;
    std::shared_ptr<qx::TextView> m_cellDetailsTextView;
};
