#pragma once

#include "platform/base/Date.h"
#include "platform/base/NotificationCenter.h"
#include "form/ui/panel/QXTalkerDataSourceType.h"
#include "form/ui/panel/QXTalkerType.h"
#include "platform/base/Value.h"
#include "platform/ui/PickerViewDataSource.h"
#include "platform/ui/PickerViewDelegate.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/TextInputTraits.h"
#include "platform/ui/View.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx {
class Button;
class DatePicker;
class Label;
class PickerView;
class TableView;
class TextField;
class TextView;
}

// The one slide-up input panel of the whole client. A caller fills its settings and blocks, then
// calls showTalkerView(); the panel slides up over the window in one of six modes and hands its
// result to the caller's block when the user commits. Every hide clears the blocks, the entries and
// most settings, so each caller sets all it needs before every show.
//
// The panel posts "TalkerViewDidShow" (value: its top edge in window coordinates) whenever it comes
// to rest at a new height and "TalkerViewDidHide" once it is gone; the editing field cell keeps
// itself above it by these.
class QXTalkerView : public qx::View,
                     public qx::TextFieldDelegate,
                     public qx::PickerViewDataSource,
                     public qx::PickerViewDelegate,
                     public qx::TableViewDataSource {
public:
    using ObjectBlock = std::function<void(const qx::Value&)>;
    using TextBlock = std::function<void(const std::string&)>;
    using VoidBlock = std::function<void()>;

    static constexpr double toolBarHeight = 44;
    static constexpr double chooserHeight = 216;
    static constexpr double restingHeight = 260;
    static constexpr double slideDuration = 0.2;
    static constexpr int64_t defaultInputLength = 1024;

    QXTalkerView();
    ~QXTalkerView() override;

    static std::shared_ptr<QXTalkerView> sharedTalkerView();

    std::string className() const override { return "QXTalkerView"; }

    // Settings, in the order callers set them.
    QXTalkerType talkerType() const { return m_talkerType; }
    void setTalkerType(QXTalkerType type) { m_talkerType = type; }
    QXTalkerDataSourceType dataSourceType() const { return m_dataSourceType; }
    void setDataSourceType(QXTalkerDataSourceType type) { m_dataSourceType = type; }
    const std::string& showKey() const { return m_showKey; }
    void setShowKey(std::string key) { m_showKey = std::move(key); }
    const qx::Value& dataSource() const { return m_dataSource; }
    void setDataSource(const qx::Value&);
    int64_t pickerViewSelectedRow() const { return m_pickerViewSelectedRow; }
    void setPickerViewSelectedRow(int64_t);
    const std::string& inputedString() const { return m_inputedString; }
    void setInputedString(std::string);
    int64_t inputLength() const { return m_inputLength; }
    void setInputLength(int64_t length) { m_inputLength = length; }
    // The keyboard of the text field mode.
    qx::KeyboardType keyBoardType() const { return m_keyBoardType; }
    void setKeyBoardType(qx::KeyboardType type) { m_keyBoardType = type; }
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::string text) { m_placeholder = std::move(text); }
    const std::optional<qx::Date>& datePickerStartDate() const { return m_datePickerStartDate; }
    void setDatePickerStartDate(std::optional<qx::Date> date) { m_datePickerStartDate = date; }
    const std::string& timeZone() const { return m_timeZone; }
    void setTimeZone(std::string zone) { m_timeZone = std::move(zone); }
    bool isBusy() const { return m_isBusy; }
    void setIsBusy(bool busy) { m_isBusy = busy; }

    // Blocks.
    void setDatePickerSelectedBlock(TextBlock block) { m_datePickerSelectedBlock = std::move(block); }
    void setPickerViewSelectedBlock(ObjectBlock block) { m_pickerViewSelectedBlock = std::move(block); }
    void setInputDoneBlock(TextBlock block) { m_inputDoneBlock = std::move(block); }
    void setInputFaildBlock(TextBlock block) { m_inputFaildBlock = std::move(block); }
    void setSearchBlock(TextBlock block) { m_searchBlock = std::move(block); }
    void setSearchBarCleanBlock(VoidBlock block) { m_searchBarCleanBlock = std::move(block); }

    void showTalkerView();
    void hideTalkerView();
    bool isShown() const { return m_shown; }

    // The parts, for hosts and tests.
    std::shared_ptr<qx::View> customTalkerView() const { return m_customTalkerView; }
    std::shared_ptr<qx::Button> cancelButton() const { return m_cancelButton; }
    std::shared_ptr<qx::Button> sureButton() const { return m_sureButton; }
    std::shared_ptr<qx::TextField> searchBar() const { return m_searchBar; }
    std::shared_ptr<qx::TextField> inputTextField() const { return m_inputTextField; }
    std::shared_ptr<qx::TextView> inputTextView() const { return m_inputTextView; }
    std::shared_ptr<qx::Label> placeholderLabel() const { return m_placeholderLabel; }
    std::shared_ptr<qx::Label> textNumLabel() const { return m_textNumLabel; }
    std::shared_ptr<qx::PickerView> pickerView() const { return m_pickerView; }
    std::shared_ptr<qx::DatePicker> datePicker() const { return m_datePicker; }
    std::shared_ptr<qx::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<qx::View> selectedCellShadowView() const { return m_selectedCellShadowView; }
    std::shared_ptr<qx::TextView> selectedCellText() const { return m_selectedCellText; }
    double inputViewHeight() const { return m_inputViewHeight; }
    const std::vector<std::vector<std::string>>& timeDataSourceArray() const { return m_timeDataSourceArray; }
    bool isSelectedValue(const std::string& text) const { return m_mutableSelectedValues.count(text) > 0; }
    double heightForEntryText(const std::string& text) const;

    // The tool bar buttons, as their taps do.
    void cancelButtonClicked();
    void sureButtonClicked();

    // The time wheels: what each time step shows.
    void initTimeDataSource();
    void setTimeDataSource();
    void setSelectedTime();

    // The strip above the wheel that shows a long entry whole.
    void addSelectedCellTextView(const std::string& text);

    // The text of an entry of the current list.
    std::string textOfEntry(const qx::Value& entry) const;

    // Text field.
    bool textFieldShouldBeginEditing(qx::TextField&) override;
    bool textFieldShouldEndEditing(qx::TextField&) override;
    bool textFieldShouldReturn(qx::TextField&) override;
    bool textFieldShouldChangeCharactersInRange(qx::TextField&, qx::TextRange, const std::string& replacement) override;
    // Text view (through an adapter, as text view and table delegates share a base).
    bool textViewShouldBeginEditing();
    bool textViewShouldEndEditing();
    bool textViewShouldChangeTextInRange(qx::TextRange, const std::string& replacement);
    void textViewDidChange();

    // Wheel.
    long numberOfComponentsInPickerView(qx::PickerView&) override;
    long pickerViewNumberOfRowsInComponent(qx::PickerView&, long component) override;
    std::string pickerViewTitleForRow(qx::PickerView&, long row, long component) override;
    std::optional<double> pickerViewRowHeightForComponent(qx::PickerView&, long component) override;
    void pickerViewDidSelectRow(qx::PickerView&, long row, long component) override;

    // List.
    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    double tableViewHeightForRow(const qx::IndexPath&) const;
    void tableViewDidSelectRow(const qx::IndexPath&);

    void touchesEnded(const qx::TouchList&) override;

private:
    class TextViewAdapter;
    class TableAdapter;

    void createUI();
    void onKeyboardShow(const qx::Notification&);
    void onKeyboardHide(const qx::Notification&);
    void textFieldTextChange();
    void observeKeyboard();
    void stopObservingKeyboard();
    void refreshCounter(size_t length);
    void slidePanel(double top, double height, std::function<void()> layout, bool postShow);
    void postDidShow();
    void resetAfterHide();
    void setSearchHint();
    void runSearch(bool fromReturnKey);
    void layoutStripAfterSearch(bool keepStrip);
    void chooseInputedValues(const std::string& values);
    void enterSearchEditing();
    void leaveSearchEditing();
    void endPanelEditing();
    qx::Window* hostWindow() const;
    double screenWidth() const;
    double screenHeight() const;
    std::string currentText() const;

    enum class CancelState { Plain, SearchEditing, AfterSearch };

    QXTalkerType m_talkerType { talkerTypeTextField };
    QXTalkerDataSourceType m_dataSourceType { QXTalkerDataSourceType::Strings };
    std::string m_showKey;
    qx::Value m_dataSource;
    int64_t m_pickerViewSelectedRow { 0 };
    std::string m_inputedString;
    int64_t m_inputLength { defaultInputLength };
    qx::KeyboardType m_keyBoardType { qx::KeyboardType::Default };
    std::string m_placeholder;
    std::optional<qx::Date> m_datePickerStartDate;
    std::string m_timeZone;
    bool m_isBusy { false };
    bool m_touchOnTalker { false };
    bool m_shown { false };
    bool m_hiding { false };
    double m_inputViewHeight { toolBarHeight };
    double m_stripHeight { 0 };
    CancelState m_cancelState { CancelState::Plain };
    bool m_sureIsSearch { false };

    TextBlock m_datePickerSelectedBlock;
    ObjectBlock m_pickerViewSelectedBlock;
    TextBlock m_inputDoneBlock;
    TextBlock m_inputFaildBlock;
    TextBlock m_searchBlock;
    VoidBlock m_searchBarCleanBlock;

    std::map<std::string, std::string> m_mutableSelectedValues;
    std::map<std::string, double> m_dataSourceHeightMap;
    std::vector<std::string> m_hours, m_minutes, m_seconds, m_quarterMinutes, m_halfHourMinutes, m_fixedMinute, m_fixedSecond;
    std::vector<std::string> m_timeUnits;
    std::vector<std::vector<std::string>> m_timeDataSourceArray;

    std::shared_ptr<qx::View> m_customTalkerView;
    std::shared_ptr<qx::Button> m_cancelButton;
    std::shared_ptr<qx::Button> m_sureButton;
    std::shared_ptr<qx::TextField> m_searchBar;
    std::shared_ptr<qx::TextField> m_inputTextField;
    std::shared_ptr<qx::TextView> m_inputTextView;
    std::shared_ptr<qx::Label> m_placeholderLabel;
    std::shared_ptr<qx::Label> m_textNumLabel;
    std::shared_ptr<qx::PickerView> m_pickerView;
    std::shared_ptr<qx::DatePicker> m_datePicker;
    std::shared_ptr<qx::TableView> m_tableView;
    std::shared_ptr<qx::View> m_selectedCellShadowView;
    std::shared_ptr<qx::TextView> m_selectedCellText;
    std::shared_ptr<TextViewAdapter> m_textViewAdapter;
    std::shared_ptr<TableAdapter> m_tableAdapter;
    std::vector<qx::Subscription> m_keyboardObservers;
};
