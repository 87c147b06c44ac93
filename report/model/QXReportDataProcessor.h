#pragma once

#include "net/QXOutcome.h"
#include "platform/base/Signal.h"
#include "platform/base/Subscription.h"
#include "platform/base/Value.h"
#include "report/model/ReportSettingType.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QXNetDataModel;
struct QXEnvelopeAnswer;
class QXReportColumnCellModel;
class QXReportFieldModel;
class QXReportLineModel;
class QXReportListCellModel;
class QXServerAlertHold;
class QXReportQueryModel;
class QXReportTplModel;

// The model and controller of one report view: it loads the template, keeps the query conditions and
// the query string, pages through the query results into rows, keeps the column summaries and the
// chart data, and carries out the query history, temporary folder and follow actions.
//
// Completion blocks take the action's outcome: success, the server's message after a refusal, or a
// transport failure. Every action calls its block once, on success and on failure alike; an answer
// to a query that a newer one has overtaken changes nothing and reports success. All of it runs on
// the main thread.
//
// The steps that other screens extend on their own processor (preparing columns and conditions,
// packaging the query string and the rows, the query page, starting a query) are virtual, and every
// use inside the processor goes through them, so a subclass's extension takes effect at every call.
class QXReportDataProcessor : public std::enable_shared_from_this<QXReportDataProcessor> {
public:
    using FinishedBlock = std::function<void(const QXOutcome& outcome)>;
    using FilterStartedBlock = std::function<void()>;

    static constexpr int64_t defaultLimit = 15;
    static constexpr size_t defaultTitleLength = 50;
    static constexpr const char* requiredConditionsMessage = "请输入查询条件";

    static std::shared_ptr<QXReportDataProcessor> create();
    QXReportDataProcessor();
    virtual ~QXReportDataProcessor();

    // State.
    bool isModify() const { return m_isModify; }
    void setIsModify(bool value) { m_isModify = value; }
    bool isFocused() const { return m_isFocused; }
    const qx::Value& reportTplId() const { return m_reportTplId; }
    void setReportTplId(qx::Value value) { m_reportTplId = std::move(value); }
    const qx::Value& reportInstanceId() const { return m_reportInstanceId; }
    void setReportInstanceId(qx::Value value) { m_reportInstanceId = std::move(value); }
    const qx::Value& queryString() const { return m_queryString; }
    // Takes a query string and writes its conditions into the query conditions; an absent text
    // ("", "(null)", "<null>") is ignored.
    void setQueryString(const qx::Value&);
    // The conditions of the query string last set that name no condition of the report (a saved
    // query keeps conditions its report has since lost) and would have narrowed the query, each as
    // "[name operator value]". The query runs without them, so it holds more rows than the saved
    // query did; the screen that shows those rows tells the user (`showLeftOutConditionsAlert`).
    // They are found when that query string meets the template's conditions (at once when the
    // template is loaded, else when the load reads it), and stay until taken or until another query
    // string is set.
    const std::vector<std::string>& leftOutConditions() const { return m_leftOutConditions; }
    // The message that names the conditions left out, which are then forgotten (so they are told
    // once); none when none were left out.
    std::optional<std::string> takeLeftOutConditionsMessage();
    static constexpr const char* leftOutConditionsTitle = "部分查询条件已失效";
    static constexpr const char* leftOutConditionsMessage = "报表已没有以下查询条件，本次查询未按其筛选：";
    const qx::Value& currentSort() const { return m_currentSort; }
    void setCurrentSort(qx::Value value) { m_currentSort = std::move(value); }
    const qx::Value& currentDir() const { return m_currentDir; }
    void setCurrentDir(qx::Value value) { m_currentDir = std::move(value); }
    const qx::Value& currentGroupField() const { return m_currentGroupField; }
    void setCurrentGroupField(qx::Value value) { m_currentGroupField = std::move(value); }
    const std::shared_ptr<QXReportTplModel>& reportTplModel() const { return m_reportTplModel; }
    // The load sets the template; tools and benchmarks that build rows from answers they hold set it.
    void setReportTplModel(std::shared_ptr<QXReportTplModel> model) { m_reportTplModel = std::move(model); }
    const qx::Value& reportTplData() const { return m_reportTplData; }
    const qx::Value& reportData() const { return m_reportData; }
    const qx::Value& graphData() const { return m_graphData; }
    // Whether the chart data hold the graph of that id, as the chart page names it: a follow on a
    // chart screen acts only on a graph of the data the page draws, never on one of an earlier query.
    bool holdsGraph(const qx::Value& graphId) const;
    const std::vector<std::shared_ptr<QXReportColumnCellModel>>& reportColumns() const { return m_reportColumns; }
    const std::map<std::string, std::shared_ptr<QXReportColumnCellModel>>& columnsDicWithHeader() const { return m_columnsDicWithHeader; }
    const qx::Value& hiddenFields() const { return m_hiddenFields; }
    const qx::Value& highlightedFields() const { return m_highlightedFields; }
    const std::vector<std::shared_ptr<QXReportColumnCellModel>>& summaryReportColumns() const { return m_summaryReportColumns; }
    const std::vector<std::shared_ptr<QXReportQueryModel>>& reportQueryColumns() const { return m_reportQueryColumns; }
    const qx::Value& operatorsMap() const { return m_operatorsMap; }
    int64_t reportDataCount() const { return m_reportDataCount; }
    void setReportDataCount(int64_t value) { m_reportDataCount = value; }
    const qx::Value& limit() const { return m_limit; }
    void setLimit(qx::Value value) { m_limit = std::move(value); }
    int64_t totalReportDataCount() const { return m_totalReportDataCount; }
    const std::vector<std::shared_ptr<QXReportLineModel>>& reportDataArray() const { return m_reportDataArray; }
    // The rows of the latest answer (the one `reportData` holds), in its order: what the grid page
    // shows, one page at a time.
    const std::vector<std::shared_ptr<QXReportLineModel>>& pageRows() const { return m_pageRows; }
    // The groups of those rows by the group field the query was sent with, as the grid page shows
    // them (`ReportPageGroups`): none when the query was not grouped.
    const qx::Value& pageGroups() const { return m_pageGroups; }
    const std::vector<std::shared_ptr<QXReportListCellModel>>& historyListData() const { return m_historyListData; }
    const qx::Value& defaultTitle() const { return m_defaultTitle; }
    const qx::Value& focusedDic() const { return m_focusedDic; }
    int64_t tempFolderCount() const { return m_tempFolderCount; }
    void setTempFolderCount(int64_t value) { m_tempFolderCount = value; }
    const qx::Value& tempFolderData() const { return m_tempFolderData; }
    void setTempFolderData(qx::Value value) { m_tempFolderData = std::move(value); }
    // The folder's items as rows, once the temporary-folder screen has prepared them: what a form
    // is filled with.
    const std::vector<std::shared_ptr<QXReportLineModel>>& tempFolderLines() const { return m_tempFolderLines; }
    void setTempFolderLines(std::vector<std::shared_ptr<QXReportLineModel>> lines) { m_tempFolderLines = std::move(lines); }
    const std::map<std::string, std::shared_ptr<QXReportListCellModel>>& saveHistoryDic() const { return m_saveHistoryDic; }

    // The user's hidden and highlighted columns (field map -> field map). Applying them posts
    // "hideReportField" or "highlightReportField" from this processor, which only its own rows hear.
    void setHiddenFields(const qx::Value& map) { m_hiddenFields = map; }
    void setHighlightedFields(const qx::Value& map) { m_highlightedFields = map; }
    void applyHiddenFields();
    void applyHighlightedFields();
    // The column chooser's done button: the hide (or highlight) choices of the column models become
    // the processor's map, which is then applied. Other setting types change nothing.
    void applyColumnChoicesForSettingType(ReportSettingType);

    // The focus key of a graph id (none for the report itself).
    std::string focusKeyForGraphId(const qx::Value& graphId) const;

    // Loading and paging.
    void loadDataWithFinishedBlock(FinishedBlock);
    void reloadDataWithFinishedBlock(FinishedBlock);
    void appendDataWithFinishedBlock(FinishedBlock);
    virtual void startFilterWithFinishedBlock(FinishedBlock);
    // Runs each time a query has been started (startFilterWithFinishedBlock, right after its request
    // went out), so a host that keeps the query elsewhere learns that it changed. The first load of a
    // report does not start a query this way.
    void setFilterStartedBlock(FilterStartedBlock block) { m_filterStartedBlock = std::move(block); }
    void getReportTplDataWithFinishBlock(FinishedBlock);
    virtual void getReportInstanceDataWhithFinishBlock(FinishedBlock);
    void getGraphDataWithFinishedDoneBlock(FinishedBlock);
    // Tells the listener each time the chart data change (the chart answer of a load, a reload or a
    // query from the first row), before the request's block runs: a chart page drawn from the
    // earlier data would otherwise stand under a query whose totals it contradicts.
    [[nodiscard]] qx::Subscription observeGraphData(std::function<void()> listener) { return m_graphDataChanged.subscribe(std::move(listener)); }

    // Extensions of single steps of this one processor object (the comment thread's and the track
    // screens' own processors use them; every other processor has none). Each runs at its step
    // wherever the processor takes it: before and after the columns are read, after the conditions
    // are read, before the conditions become the query string, before a query page is asked for,
    // and instead of turning a query answer's rows into lines (the lines it gives take the place of
    // the processor's own).
    struct StepHooks {
        std::function<void(QXReportDataProcessor&)> beforePrepareReportColumns;
        std::function<void(QXReportDataProcessor&)> afterPrepareReportColumns;
        std::function<void(QXReportDataProcessor&)> afterPrepareReportQueryColumns;
        std::function<void(QXReportDataProcessor&)> beforePackageReportQueryString;
        std::function<void(QXReportDataProcessor&)> beforeGetReportInstanceData;
        std::function<std::vector<std::shared_ptr<QXReportLineModel>>(QXReportDataProcessor&, const qx::Value& rows)> insteadOfPackageReportData;
    };
    void setStepHooks(StepHooks hooks) { m_stepHooks = std::move(hooks); }
    const StepHooks& stepHooks() const { return m_stepHooks; }

    // Columns, conditions and the query string.
    virtual void prepareReportColumnsWithData(const qx::Value& columns);
    virtual void prepareReportQueryColunmsWithData(const qx::Value& queryColumns);
    virtual void packageReportQueryString();
    virtual bool checkCanSave();
    virtual std::vector<std::shared_ptr<QXReportLineModel>> packageReportData(const qx::Value& rows);

    // Query history.
    void saveReportDataWithTitle(const qx::Value& title, FinishedBlock);
    void realSaveReportDataWithTitle(const qx::Value& title, FinishedBlock);
    void deleteFilterHistoryDatasWithIds(const qx::Value& ids, FinishedBlock);
    void clearFilterHistoryDataWithFinishedBlock(FinishedBlock);
    void getFilterHistoryListDataWithFinishedBlock(FinishedBlock);
    std::vector<std::shared_ptr<QXReportListCellModel>> getFilterHistoryListCellModelWithArry(const qx::Value& rows);

    // Temporary folder.
    void getReportTempFolderItemsCountWithFinishedBlock(FinishedBlock);
    void getReportTempFolderItemsWithFinishedBlock(FinishedBlock);
    void addReportTempFolderItemWithData(const std::shared_ptr<QXReportLineModel>& row, FinishedBlock);
    void deleteReportTempFolderItemsWithData(const std::shared_ptr<QXReportLineModel>& row, FinishedBlock);
    void clearReportTempFolderItemsWithFinishedBlock(FinishedBlock);
    // The object a row is kept as in the temporary folder: its display values by header, and "dataObjs".
    static qx::Value tempFolderItemObject(const QXReportLineModel&);

    // Follow state (a graph id, or none for the report itself). The report's follow names its saved
    // query (`reportInstanceId`); a follow asked while a save of the query is under way (a save may
    // first delete the entry it replaces) waits until the save has ended, so that it names the query
    // that stands after the save, never the one the save removed.
    void checkIsFocusWithGraphId(const qx::Value& graphId, FinishedBlock);
    // Runs the step now, or once no save of the query is under way: a follow button tapped during a
    // save decides whether to follow or stop following from the state the save leaves.
    void afterSaves(std::function<void()> step);
    void addPositionFocusWithGraphId(const qx::Value& graphId, FinishedBlock);
    void removePositionFocusWithGraphId(const qx::Value& graphId, FinishedBlock);

    // The failure rule of a query answer: the conditions whose headers a "请输入查询条件" message names
    // in square brackets become required.
    void markRequiredConditionsWithMessage(const std::string& message);
    // Whether a failed query asks for conditions ("请输入查询条件"): the screens answer it with their
    // query panel and its own alert.
    static bool asksForConditions(const QXOutcome&);

private:
    // What a successful answer does to the processor.
    using AnswerBlock = std::function<void(QXReportDataProcessor&, const QXEnvelopeAnswer&)>;
    // Hears every end of a request, its failures included.
    using CompletionBlock = std::function<void(QXReportDataProcessor&, const QXEnvelopeAnswer&, const QXOutcome&)>;

    // Sends a request whose failure ends the operation: block hears the failure's outcome, onAnswer
    // takes a success (and ends the operation itself).
    void send(const qx::Value& params, FinishedBlock block, AnswerBlock onAnswer);
    // Sends a request whose completion handles every outcome itself.
    void sendHearingEveryEnd(const qx::Value& params, CompletionBlock);
    // Sends a change to the saved queries. SUCCEEDED takes its answer; when the answer is lost, the
    // history is read again and MADE_THEN tells whether it shows the change made (and then does what
    // the change's success does): the block hears success when it does, else the lost outcome, and the
    // sender's alerts meanwhile are left out when it does and shown when it does not.
    void sendHistoryChange(const qx::Value& params, AnswerBlock succeeded, std::function<bool(QXReportDataProcessor&)> madeThen, FinishedBlock block);
    void readHistoryAfterLostAnswer(const QXOutcome& lost, const std::shared_ptr<QXServerAlertHold>& alerts,
        std::function<bool(QXReportDataProcessor&)> madeThen, FinishedBlock block);
    void restoreCondition(QXReportQueryModel&, const qx::Value& condition);
    qx::Value conditionsById(const qx::Value& queryString) const;
    // The recorded conditions that no condition of the report takes and that would narrow a query.
    std::vector<std::string> conditionsLeftOut(const qx::Value& recorded) const;
    void saveAttempt(const qx::Value& title, FinishedBlock, bool retried);
    void saveEnded();
    void sendFocusAction(const char* action, const qx::Value& graphId, bool followed, FinishedBlock);
    void sendCheckIsFocus(const qx::Value& graphId, FinishedBlock);
    // Follows or stops following unless the server already has it so.
    void changeFocus(const qx::Value& graphId, bool follow, FinishedBlock);
    qx::Value focusParams(const char* action, const qx::Value& graphId) const;
    void postColumnChoice(const char* name, const qx::Value& map);
    // Listens, once, for the hide and highlight choices posted from this processor and applies them
    // to its rows.
    void observeColumnChoices();
    // Takes the folder's mark (its item id) off every row of this processor whose item is gone.
    void forgetTempFolderItems(const std::function<bool(const qx::Value& id)>& gone);

    bool m_isModify { false };
    StepHooks m_stepHooks;
    FilterStartedBlock m_filterStartedBlock;
    bool m_isFocused { false };
    qx::Value m_reportTplId;
    qx::Value m_reportInstanceId;
    qx::Value m_queryString;
    std::vector<std::string> m_leftOutConditions;
    qx::Value m_currentSort;
    qx::Value m_currentDir;
    qx::Value m_currentGroupField;
    std::shared_ptr<QXReportTplModel> m_reportTplModel;
    qx::Value m_reportTplData;
    qx::Value m_reportData;
    qx::Value m_graphData;
    // The ids of the graphs in m_graphData, as the chart page reads them.
    std::vector<std::string> m_graphIds;
    std::vector<std::shared_ptr<QXReportColumnCellModel>> m_reportColumns;
    std::map<std::string, std::shared_ptr<QXReportColumnCellModel>> m_columnsDicWithHeader;
    qx::Value m_hiddenFields;
    qx::Value m_highlightedFields;
    std::vector<std::shared_ptr<QXReportColumnCellModel>> m_summaryReportColumns;
    std::vector<std::shared_ptr<QXReportQueryModel>> m_reportQueryColumns;
    qx::Value m_operatorsMap;
    int64_t m_reportDataCount { 0 };
    qx::Value m_limit;
    int64_t m_totalReportDataCount { 0 };
    std::vector<std::shared_ptr<QXReportLineModel>> m_reportDataArray;
    std::vector<std::shared_ptr<QXReportLineModel>> m_pageRows;
    qx::Value m_pageGroups;
    std::vector<std::shared_ptr<QXReportListCellModel>> m_historyListData;
    // Whether the history has been read from the server at least once.
    bool m_historyRead { false };
    qx::Value m_defaultTitle;
    qx::Value m_focusedDic;
    int64_t m_tempFolderCount { 0 };
    qx::Value m_tempFolderData;
    std::vector<std::shared_ptr<QXReportLineModel>> m_tempFolderLines;
    std::map<std::string, std::shared_ptr<QXReportListCellModel>> m_saveHistoryDic;
    int m_savesUnderWay { 0 };
    std::vector<std::function<void()>> m_stepsAfterSaves;
    // Each query page request takes the next number; only the answer to the latest one applies, so
    // a late answer to an earlier query can never replace newer rows.
    uint64_t m_queryGeneration { 0 };
    std::vector<qx::Subscription> m_observers;
    qx::Signal<> m_graphDataChanged;
    // Every row this processor built that is still alive (the pages, and rows other screens keep).
    std::vector<std::weak_ptr<QXReportLineModel>> m_builtRows;
    // The cells of the template's columns, which every row of a page copies.
    std::shared_ptr<QXReportTplModel> m_prototypesTemplate;
    std::vector<std::shared_ptr<const QXReportFieldModel>> m_fieldPrototypes;
};
