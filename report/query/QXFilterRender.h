#pragma once

#include "platform/base/Value.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <vector>

class QXOutcome;
class QXReportDataProcessor;
class QXReportQueryModel;
class ReportQueryConditionTable;
class ReportQueryEditors;

namespace qx {
class Button;
class DatePicker;
class GestureRecognizer;
class Label;
class TableView;
class TextField;
}

// The page on which a user edits the query conditions of a report, runs the query and remembers it
// in the query history: the processor's conditions as query condition rows, a choice list that
// drops from the tapped view, a one-line text input over the keyboard, a date picker, and a
// floating bar with "查询" and "记住本次查询". The rows are the shared ReportQueryConditionTable and
// the editors the shared ReportQueryEditors, as on the landscape report screen: here the return key
// finishes the text input, and a chosen date is written at midnight.
//
// Entry (the query sheet QXReportFilterViewController hosts it as its first tab):
//
//     auto panel = QXFilterRender::create();
//     panel->setDataProcessor(processor);   // held weakly; the report screen owns it
//     panel->setCloseBlock([sheet](std::function<void()> done) { sheet->dismissViewControllerAnimated(true, done); });
//     panel->setFilterDoneBlock([] { /* the processor holds the new first page */ });
//
// A successful query runs the close block (without one, the application's current screen is
// dismissed), then shows "筛选完成" and calls the filter-done block. A failed one alerts
// "筛选失败" with the server's message and reloads the rows, whose required headers are then red.
// The editors lie over the view of the screen that holds the panel, so they cover its bar and tabs.
class QXFilterRender : public qx::View {
public:
    using CloseBlock = std::function<void(std::function<void()> completion)>;
    using FilterDoneBlock = std::function<void()>;

    static constexpr int valueInputTag = 0;
    static constexpr int titleInputTag = 1;
    static constexpr double choiceRowHeight = 40;
    static constexpr double choiceListDuration = 0.4;
    static constexpr double actionBarHeight = 35;

    static std::shared_ptr<QXFilterRender> create();
    QXFilterRender();
    ~QXFilterRender() override;

    std::string className() const override { return "QXFilterRender"; }

    std::shared_ptr<QXReportDataProcessor> dataProcessor() const { return m_dataProcessor.lock(); }
    void setDataProcessor(std::weak_ptr<QXReportDataProcessor>);
    void setCloseBlock(CloseBlock block) { m_closeBlock = std::move(block); }
    void setFilterDoneBlock(FilterDoneBlock block) { m_filterDoneBlock = std::move(block); }

    // The processor's conditions.
    std::vector<std::shared_ptr<QXReportQueryModel>> reportQueryColumns() const;

    // Views.
    const std::shared_ptr<qx::TableView>& tableView() const { return m_tableView; }
    std::shared_ptr<qx::TableView> selectMenuView();
    std::shared_ptr<qx::View> inputWindow();
    std::shared_ptr<qx::Label> inputDeclareLabel();
    std::shared_ptr<qx::TextField> inputTextField();
    std::shared_ptr<qx::View> dateSelectWindow();
    std::shared_ptr<qx::DatePicker> datePicker();
    const std::shared_ptr<qx::View>& bottomActionWindow() const { return m_bottomActionWindow; }
    const std::shared_ptr<qx::Button>& filterButton() const { return m_filterButton; }
    const std::shared_ptr<qx::Button>& saveButton() const { return m_saveButton; }
    // The cover under an open editor, or none.
    std::shared_ptr<qx::View> coverView() const;
    // The entries of the choice list last opened.
    const qx::Value& selectDataSource() const;
    qx::Size visibleSize() const { return frame().size; }

    // Editors.
    void endEdit();
    void cancelSelectDate();
    void selectDateDone();
    // A row of the open choice list chosen, as a tap on it does.
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&);
    // A tap on the cover: it ends the edit.
    bool gestureRecognizerShouldBegin(qx::GestureRecognizer&) override;

    // The two buttons of the action bar.
    void filterBegin(qx::Button&);
    void saveFilter(qx::Button&);

    void layoutSubviews() override;

    // The rows changed their layout (an operator change): the list reloads.
    void refreshUI();

private:
    void build();
    // The view the editors lie on: the view of the screen that holds the panel.
    std::shared_ptr<qx::View> overlayHost();
    double overlayTop();
    // The text input lies over the top of the sheet: the condition rows move down under it for as
    // long as it is open, so no row is hidden behind the field.
    void keepRowsClearOf(const qx::Rect& inputInHost);
    void releaseRows();
    void finishFilter(const QXOutcome&);
    void returnKeyPressed(qx::TextField&);

    std::weak_ptr<QXReportDataProcessor> m_dataProcessor;
    CloseBlock m_closeBlock;
    FilterDoneBlock m_filterDoneBlock;
    std::shared_ptr<ReportQueryConditionTable> m_conditionTable;
    std::shared_ptr<ReportQueryEditors> m_editors;
    std::shared_ptr<qx::TableView> m_tableView;
    std::shared_ptr<qx::View> m_bottomActionWindow;
    std::shared_ptr<qx::Button> m_filterButton;
    std::shared_ptr<qx::View> m_divider;
    std::shared_ptr<qx::Button> m_saveButton;
    // A query runs once at a time: the button stays off until its answer.
    bool m_filtering { false };
};
