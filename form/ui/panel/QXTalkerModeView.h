#pragma once

#include "platform/base/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx {
class Label;
class View;
}

class QXTalkerView;

// One mode of the input panel (QXTalkerView): the controls it shows under the panel's tool bar, what
// it keeps of the caller's entries, and the result it hands to the caller's block when the user
// commits. The panel holds one view of each mode for the whole process and shows the one its
// talkerType names; the settings and blocks stay on the panel, where every caller sets them.
class QXTalkerModeView : public std::enable_shared_from_this<QXTalkerModeView> {
public:
    explicit QXTalkerModeView(QXTalkerView& panel);
    virtual ~QXTalkerModeView();

    // The mode's controls; before every show the panel takes all modes' controls out of its content.
    virtual std::vector<std::shared_ptr<qx::View>> parts() const = 0;
    // The search bar stands in the tool bar of this mode, and the keyboard serves the search.
    virtual bool searches() const { return false; }

    // The caller's entries as this mode keeps them; the modes without entries keep none.
    virtual qx::Value acceptDataSource(const qx::Value&) { return {}; }
    // The panel keeps the entries this mode made of them: the mode shows them again.
    virtual void dataSourceChanged() { }
    // The caller named what is already chosen (after the entries, or before them).
    virtual void acceptInputedString() { }

    // Puts the controls into the panel's content, filled from the panel's settings.
    virtual void fill(qx::View& content) = 0;
    // Once the panel is in the window: slides it up, or gives the keyboard to the mode's field.
    virtual void rest() = 0;
    // "确定": hands the result to the caller's block.
    virtual void commit() = 0;
    // The keyboard rises by this height (text modes; the search modes move with the panel).
    virtual void keyboardWillShow(double) { }
    // A search ended: the panel below the search bar takes its resting place again.
    virtual void searchEnded(bool /* keepStrip */) { }
    // Ends editing in the mode's own fields.
    virtual void endEditing() { }
    // The text the user typed, for the failure block when the user taps outside (text modes).
    virtual std::optional<std::string> typedText() const { return std::nullopt; }
    // The panel has hidden: forget what this show held.
    virtual void clear() { }

protected:
    static double screenWidth();
    static double screenHeight();
    // The height of a text wrapped to a width in the system font of a size.
    static double textHeight(const std::string&, double fontSize, double width);
    // The "12/1024" under a text mode's field.
    static std::shared_ptr<qx::Label> makeCounterLabel();
    void refreshCounter(qx::Label&, size_t length) const;
    // A text mode rises above the keyboard with room for its counter under the input area; the
    // layout places the mode's controls for the input area's height.
    void riseAboveKeyboard(double keyboardHeight, std::function<void(double inputHeight)> layout);

    // The panel lives for the whole process, as its modes do, so they point at it plainly.
    QXTalkerView& m_panel;
};
