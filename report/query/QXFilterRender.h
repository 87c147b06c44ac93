#pragma once

#include "platform/base/Subscription.h"
#include "platform/base/Value.h"
#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/View.h"
#include "report/query/QXReportQueryTabelViewCellDelegate.h"

#include <functional>
#include <memory>
#include <vector>

class QXReportDataProcessor;
class QXReportQueryModel;
class QXReportQueryTableViewCell;

namespace qx {
class Button;
class DatePicker;
class Label;
class TableView;
class TapGestureRecognizer;
class TextField;
}

// The page on which a user edits the query conditions of a report, runs the query and remembers it
// in the query history: the processor's conditions as query condition rows, a choice list that
// drops from the tapped view, a one-line text input over the keyboard, a date picker, and a
// floating bar with "查询" and "记住本次查询".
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
class QXFilterRender : public qx::View,
                       public qx::TableViewDataSource,
                       public qx::TableViewDelegate,
                       public qx::TextFieldDelegate,
                       public qx::GestureRecognizerDelegate,
                       public QXReportQueryTabelViewCellDelegate {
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
    std::shared_ptr<QXReportQueryTableViewCell> editingCell() const { return m_editingCell.lock(); }
    std::shared_ptr<qx::View> editingSubView() const { return m_editingSubView.lock(); }
    const qx::Value& selectDataSource() const { return m_selectDataSource; }
    qx::Size visibleSize() const { return frame().size; }

    // Editors.
    void addCoverViewWithBackgroundColor(const qx::Color&);
    void endEdit();
    void showSelectMenuViewForView(const std::shared_ptr<qx::View>&, double selectViewHeihgt);
    void beginInput();
    void showDatePickerWithDate(const qx::Value& date);
    void cancelSelectDate();
    void selectDateDone();
    void onKeyboardHide();

    // The two buttons of the action bar.
    void filterBegin(qx::Button&);
    void saveFilter(qx::Button&);

    void layoutSubviews() override;

    // Rows and choices.
    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;

    bool textFieldShouldBeginEditing(qx::TextField&) override;
    bool textFieldShouldReturn(qx::TextField&) override;
    bool gestureRecognizerShouldBegin(qx::GestureRecognizer&) override;

    void queryCellView(QXReportQueryTableViewCell&, const qx::Value& headerName, const std::shared_ptr<qx::View>& editSubView,
        const qx::Value& oldeValue, ReportQueryEditType forEditType, const qx::Value& dataSource) override;
    void refreshUI() override;

private:
    void build();
    // The view the editors lie on: the view of the screen that holds the panel.
    std::shared_ptr<qx::View> overlayHost();
    double overlayTop();
    void finishFilter(bool success);
    void stopObservingKeyboard();
    void removeCover();

    std::weak_ptr<QXReportDataProcessor> m_dataProcessor;
    CloseBlock m_closeBlock;
    FilterDoneBlock m_filterDoneBlock;
    std::shared_ptr<qx::TableView> m_tableView;
    std::shared_ptr<qx::TableView> m_selectMenuView;
    std::shared_ptr<qx::View> m_inputWindow;
    std::shared_ptr<qx::Label> m_inputDeclareLabel;
    std::shared_ptr<qx::TextField> m_inputTextField;
    std::shared_ptr<qx::View> m_dateSelectWindow;
    std::shared_ptr<qx::DatePicker> m_datePicker;
    std::shared_ptr<qx::View> m_bottomActionWindow;
    std::shared_ptr<qx::Button> m_filterButton;
    std::shared_ptr<qx::View> m_divider;
    std::shared_ptr<qx::Button> m_saveButton;
    std::shared_ptr<qx::TapGestureRecognizer> m_tap;
    // The last cover and its recogniser stay alive until the next edit: a tap on the cover ends
    // the edit while the recogniser is still handling that tap.
    std::shared_ptr<qx::View> m_retiredCover;
    std::shared_ptr<qx::TapGestureRecognizer> m_retiredTap;
    std::weak_ptr<QXReportQueryTableViewCell> m_editingCell;
    std::weak_ptr<qx::View> m_editingSubView;
    qx::Value m_selectDataSource;
    qx::Subscription m_keyboardObserver;
    // A query runs once at a time: the button stays off until its answer.
    bool m_filtering { false };
};
