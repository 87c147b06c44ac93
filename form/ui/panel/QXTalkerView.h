#pragma once

#include "platform/base/Date.h"
#include "platform/base/NotificationCenter.h"
#include "form/ui/panel/QXTalkerDataSourceType.h"
#include "form/ui/panel/QXTalkerType.h"
#include "platform/base/Value.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/TextInputTraits.h"
#include "platform/ui/View.h"

#include <functional>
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
struct IndexPath;
}

class QXTalkerDateView;
class QXTalkerListView;
class QXTalkerModeView;
class QXTalkerTextFieldView;
class QXTalkerTextView;
class QXTalkerTimeView;
class QXTalkerWheelView;

class QXTalkerView : public qx::View, public qx::TextFieldDelegate {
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

    // The parts, for hosts and tests: the tool bar's, and those of the mode views.
    std::shared_ptr<qx::View> customTalkerView() const { return m_customTalkerView; }
    std::shared_ptr<qx::Button> cancelButton() const { return m_cancelButton; }
    std::shared_ptr<qx::Button> sureButton() const { return m_sureButton; }
    std::shared_ptr<qx::TextField> searchBar() const { return m_searchBar; }
    std::shared_ptr<qx::TextField> inputTextField() const;
    std::shared_ptr<qx::TextView> inputTextView() const;
    std::shared_ptr<qx::Label> placeholderLabel() const;
    // The counter of the text mode shown (the several-line one's in that mode, else the one-line one's).
    std::shared_ptr<qx::Label> textNumLabel() const;
    // The wheel of the time mode in that mode, else the choice wheel.
    std::shared_ptr<qx::PickerView> pickerView() const;
    std::shared_ptr<qx::DatePicker> datePicker() const;
    std::shared_ptr<qx::TableView> tableView() const;
    std::shared_ptr<qx::View> selectedCellShadowView() const;
    std::shared_ptr<qx::TextView> selectedCellText() const;
    double inputViewHeight() const { return m_inputViewHeight; }
    const std::vector<std::vector<std::string>>& timeDataSourceArray() const;
    bool isSelectedValue(const std::string& text) const;
    double heightForEntryText(const std::string& text) const;

    // The tool bar buttons, as their taps do.
    void cancelButtonClicked();
    void sureButtonClicked();

    // The text of an entry of the current list.
    std::string textOfEntry(const qx::Value& entry) const;

    // A wheel row or list row chosen, as the user's tap does.
    void pickerViewDidSelectRow(qx::PickerView&, long row, long component);
    void tableViewDidSelectRow(const qx::IndexPath&);

    // The search bar.
    bool textFieldShouldBeginEditing(qx::TextField&) override;
    bool textFieldShouldEndEditing(qx::TextField&) override;
    bool textFieldShouldReturn(qx::TextField&) override;

    // For the mode views: the slide of the panel's content to a top edge and height (with a layout
    // of the content run inside the animation, and the "TalkerViewDidShow" notice once it rests),
    // the keyboard, the input area's height, and the results they hand to the caller's blocks.
    void slidePanel(double top, double height, std::function<void()> layout, bool postShow);
    void postDidShow();
    void observeKeyboard();
    void setInputViewHeight(double height) { m_inputViewHeight = height; }
    // A field of the panel ends editing: when the user touched the panel meanwhile, it hides.
    void hideIfTouchedWhileEditing();
    void handPick(const qx::Value&);
    void handDateText(const std::string&);
    void handInput(const std::string&);

    void touchesEnded(const qx::TouchList&) override;

private:
    void createUI();
    QXTalkerModeView& modeView() const;
    std::vector<QXTalkerModeView*> modeViews() const;
    void onKeyboardShow(const qx::Notification&);
    void onKeyboardHide(const qx::Notification&);
    void stopObservingKeyboard();
    void resetAfterHide();
    void setSearchHint();
    void runSearch(bool fromReturnKey);
    void enterSearchEditing();
    void leaveSearchEditing();
    void endPanelEditing();
    qx::Window* hostWindow() const;
    double screenWidth() const;
    double screenHeight() const;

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
    CancelState m_cancelState { CancelState::Plain };
    bool m_sureIsSearch { false };

    TextBlock m_datePickerSelectedBlock;
    ObjectBlock m_pickerViewSelectedBlock;
    TextBlock m_inputDoneBlock;
    TextBlock m_inputFaildBlock;
    TextBlock m_searchBlock;
    VoidBlock m_searchBarCleanBlock;

    std::shared_ptr<qx::View> m_customTalkerView;
    std::shared_ptr<qx::Button> m_cancelButton;
    std::shared_ptr<qx::Button> m_sureButton;
    std::shared_ptr<qx::TextField> m_searchBar;
    std::shared_ptr<QXTalkerWheelView> m_wheelView;
    std::shared_ptr<QXTalkerListView> m_listView;
    std::shared_ptr<QXTalkerDateView> m_dateView;
    std::shared_ptr<QXTalkerTimeView> m_timeView;
    std::shared_ptr<QXTalkerTextView> m_textView;
    std::shared_ptr<QXTalkerTextFieldView> m_textFieldView;
    std::vector<qx::Subscription> m_keyboardObservers;
};
