/*
 * Carries typing and keyboard requests to the key window and the shared keyboard, then runs the
 * derived host's due work, so a script's next step sees their effect.
 */
#include "platform/host/ScriptHost.h"

#include "platform/runtime/RunLoop.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Window.h"

namespace qx {

// Null without a key window, without a first responder, or when the responder is no KeyInput; a
// non-null answer also lets callers dereference keyWindow().
static KeyInput* focusedInput()
{
    auto* window = Window::keyWindow();
    return window ? dynamic_cast<KeyInput*>(window->firstResponder()) : nullptr;
}

bool ScriptHost::typeText(const std::string& text)
{
    if (!focusedInput())
        return false;
    Window::keyWindow()->insertText(text);
    runUntilIdle();
    // True means an input had the focus, not that it accepted the text.
    return true;
}

bool ScriptHost::pressReturn()
{
    if (!focusedInput())
        return false;
    Window::keyWindow()->pressReturn();
    runUntilIdle();
    return true;
}

bool ScriptHost::pressDelete()
{
    if (!focusedInput())
        return false;
    Window::keyWindow()->deleteBackward();
    runUntilIdle();
    return true;
}

void ScriptHost::showKeyboard(std::optional<double> height)
{
    auto& keyboard = Keyboard::shared();
    // Set before the show request, so the keyboard rises at this height; one already up only has
    // its height changed.
    keyboard.setHeight(height);
    if (!keyboard.isVisible())
        keyboard.requestShow();
    runUntilIdle();
}

void ScriptHost::hideKeyboard()
{
    Keyboard::shared().requestHide();
    runUntilIdle();
}

bool ScriptHost::writeSnapshot(const std::filesystem::path& path) const
{
    Image image = snapshot();
    // An empty image stops here and no file is written.
    return image && image.writePNG(path);
}

} // namespace qx
