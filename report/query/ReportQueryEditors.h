#pragma once

#include "platform/base/Subscription.h"
#include "platform/base/Value.h"
#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/TextFieldDelegate.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qx {
struct Color;
class DatePicker;
class Label;
class TableView;
class TapGestureRecognizer;
class TextField;
class View;
}

// The editors a query panel opens for its condition rows, shared by every panel that shows them
// (the portrait query sheet and the landscape report screen): a choice list that drops from the
// tapped view (or rises, where there is more room above), a one-line text input with its
// declaration, and a date window with "取消" and "确定". They lie over a host view, each over a
// cover whose tap ends the edit: a clear one under the list, a dim one under the other two.
//
//     ReportQueryEditors::Options options;
//     options.host = [weakScreen] { ... return screen->view(); };
//     options.inputTop = [] { return 53.0; };
//     auto editors = ReportQueryEditors::create(std::move(options));
//     // a row's edit request (ReportQueryConditionTable) goes straight on:
//     editors->editCondition(control, header, oldValue, editType, list, std::move(writer));
//
// What the panels do differently is in Options: where the text input stands and how far it is
// inset, the room kept free above and below a choice list, what the return key does, whether the
// text input goes with the keyboard, what a cover tap does, and the time a chosen date carries.
class ReportQueryEditors : public qx::TableViewDataSource,
                           public qx::TableViewDelegate,
                           public qx::TextFieldDelegate,
                           public qx::GestureRecognizerDelegate,
                           public std::enable_shared_from_this<ReportQueryEditors> {
public:
    // Writes an edited value, and for an operator its code (none otherwise), into the row edited.
    using Writer = std::function<void(const qx::Value& value, const qx::Value& operatorCode)>;
    // A row chosen from the choice list, with the text it shows.
    using ChoiceBlock = std::function<void(long row, const std::string& text)>;

    struct Options {
        // The view the editors and their covers lie on.
        std::function<std::shared_ptr<qx::View>()> host;
        // The top of the text input in the host.
        std::function<double()> inputTop;
        // The inset of the declaration and the field from the input's sides.
        double labelInset { 10 };
        double fieldInset { 5 };
        // Room a choice list leaves free above the host's top and below its bottom.
        double menuTopMargin { 5 };
        double menuBottomMargin { 55 };
        // When set, the return key hands the text field to it (and takes an empty text too);
        // otherwise the return key does nothing and the panel finishes the input by its own button.
        std::function<void(qx::TextField&)> returnKey;
        // Whether the text input closes when the keyboard goes, as on a panel that has no button
        // of its own to finish it.
        bool inputClosesWithKeyboard { false };
        // A tap on the cover; without one, it ends the edit.
        std::function<void()> coverTapped;
        // The operator code of a chosen label, or none.
        std::function<qx::Value(const std::string& label)> operatorCode;
        // Runs whenever an edit ends, after the editors have gone.
        std::function<void()> editEnded;
        // Run as the text input comes up, with its frame in the host, and as it goes again.
        std::function<void(const qx::Rect&)> inputShown;
        std::function<void()> inputClosed;
    };

    static constexpr int valueInputTag = 0;
    static constexpr double choiceRowHeight = 40;
    static constexpr double choiceListDuration = 0.4;
    static constexpr double inputHeight = 60;
    static constexpr double dateWindowHeight = 246;

    // How a row asks to be edited (ReportQueryEditType's codes).
    enum EditType {
        EditText = 0,
        EditChoice = 1,
        EditDate = 2,
    };

    static std::shared_ptr<ReportQueryEditors> create(Options);
    ~ReportQueryEditors() override;

    // Views, made on first use.
    std::shared_ptr<qx::TableView> selectMenuView();
    std::shared_ptr<qx::View> inputWindow();
    std::shared_ptr<qx::Label> inputDeclareLabel();
    std::shared_ptr<qx::TextField> inputTextField();
    std::shared_ptr<qx::View> dateSelectWindow();
    std::shared_ptr<qx::DatePicker> datePicker();
    // The cover under an open editor, or none.
    std::shared_ptr<qx::View> coverView() const;

    // A row's edit: a text opens the text input on the old value ("请输入 " and the header), a
    // choice the list (texts, or region nodes whose "Name" shows; an empty list opens nothing), a
    // date the date window. The writer takes the result, at most once.
    void editCondition(const std::shared_ptr<qx::View>& control, const std::string& headerName, const qx::Value& oldValue, int editType,
        const qx::Value& choices, Writer);

    // The choice list over the entries at the anchor; a chosen row goes to the block, then the edit ends.
    void showChoices(const std::shared_ptr<qx::View>& anchor, const qx::Value& choices, ChoiceBlock);
    const qx::Value& choices() const { return m_choices; }
    std::vector<std::string> choiceTexts() const;
    void chooseRow(long row);

    // The text input with its declaration, over a dim cover, the field editing.
    void showTextInput(const std::string& declaration);
    // Hands the text input's text to the row being edited.
    void writeText();

    // The date window on the old value's day.
    void showDatePicker(const qx::Value& oldValue);
    void selectDateDone();
    void cancelSelectDate();

    void addCoverViewWithBackgroundColor(const qx::Color&);
    void endEdit();

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;
    bool textFieldShouldBeginEditing(qx::TextField&) override;
    bool textFieldShouldReturn(qx::TextField&) override;
    bool gestureRecognizerShouldBegin(qx::GestureRecognizer&) override;

private:
    explicit ReportQueryEditors(Options);

    std::shared_ptr<qx::View> host() const;
    double width() const;
    void removeCover();
    void onKeyboardHide();
    void closeInputWindow();

    Options m_options;
    Writer m_writer;
    ChoiceBlock m_choiceBlock;
    qx::Value m_choices;
    std::shared_ptr<qx::TableView> m_selectMenuView;
    std::shared_ptr<qx::View> m_inputWindow;
    std::shared_ptr<qx::Label> m_inputDeclareLabel;
    std::shared_ptr<qx::TextField> m_inputTextField;
    std::shared_ptr<qx::View> m_dateSelectWindow;
    std::shared_ptr<qx::DatePicker> m_datePicker;
    std::shared_ptr<qx::TapGestureRecognizer> m_tap;
    // The last cover and its recogniser stay alive until the next edit: a tap on the cover ends
    // the edit while the recogniser is still handling that tap.
    std::shared_ptr<qx::View> m_retiredCover;
    std::shared_ptr<qx::TapGestureRecognizer> m_retiredTap;
    qx::Subscription m_keyboardHide;
};
