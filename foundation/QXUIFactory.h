#pragma once

#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/Control.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qx {
class Button;
class Label;
class TableView;
class TextField;
class ViewController;
}
class QXCustomNavigationBar;

// The standard controls of the application with their fixed settings, so every screen gets the
// same text fields, search fields, buttons, labels and tables. It keeps nothing: each call makes a
// new control that the caller places and owns.
//
// Actions are sent on touch-up inside; the target only identifies the registration (for
// removeTarget) and is never dereferenced.
class QXUIFactory {
public:
    QXUIFactory() = delete;

    // Vertically centred, no capitalisation, correction or spell checking, a Done key enabled only
    // while there is text, a rounded border and a clear button always shown.
    static std::shared_ptr<qx::TextField> textFieldWithFrame(const qx::Rect&, const std::string& placeHolder);
    // Left-aligned with a Search key. With addSearchButton, a square button of the field's height
    // showing "icon_search_button" stands at its left and sends the action; without it the target
    // and action are not used.
    static std::shared_ptr<qx::TextField> searchBarWithFrame(const qx::Rect&, const std::string& placeHolder, bool addSearchButton,
        const void* target, qx::Control::Action selector);
    // A clear button showing the named image of each state that has a name. Callers name what they
    // set: `{ .image = "icon_more", .contentEdgeInsets = { 0, 5, 0, -5 } }`.
    struct ImageButton {
        std::optional<std::string> image;
        std::optional<std::string> highlightedImage;
        std::optional<std::string> selectedImage;
        std::optional<std::string> disabledImage;
        qx::EdgeInsets contentEdgeInsets {};
    };
    static std::shared_ptr<qx::Button> buttonWithFrame(const qx::Rect&, const ImageButton&, const void* target, qx::Control::Action selector);
    // A titled button, clear and without a border unless told. Corner radius and border width apply
    // only together with a border colour.
    struct TitleButton {
        qx::Color backgroundColor { qx::Color::clearColor() };
        double cornerRadius { 0 };
        double borderWidth { 0 };
        std::optional<qx::Color> borderColor;
        std::string title;
        qx::Font titleFont;
        qx::Color titleColor;
        qx::Color disabledColor;
    };
    static std::shared_ptr<qx::Button> buttonWithFrame(const qx::Rect&, const TitleButton&, const void* target, qx::Control::Action selector);
    // textAlignment is the platform's code: 0 left, 1 centre, 2 right, 3 justified, 4 natural.
    // Corner radius and border width apply only together with a border colour.
    static std::shared_ptr<qx::Label> labelWithFrame(const qx::Rect&, const qx::Color& backgroundColor, double cornerRadius,
        double borderWidth, const std::optional<qx::Color>& borderColor, const qx::Font&, const qx::Color& textColor,
        const std::string& text, int64_t textAlignment, int64_t numberOfLines);
    // A plain table with no frame yet, light grey separators, no separators below the last row and
    // a clear background.
    static std::shared_ptr<qx::TableView> tableView();

    // A new own navigation bar fitted to the screen, which it attaches itself to. The shared screen
    // behaviour calls this once as each own screen loads.
    static std::shared_ptr<QXCustomNavigationBar> addCustomNavigationBarFormViewController(qx::ViewController&);
};
