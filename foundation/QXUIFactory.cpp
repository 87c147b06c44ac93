/*
 * Builds ready-configured controls for the screens. Each factory method creates a control, applies
 * the settings shared through the small helpers above the methods, then adds what its own
 * parameters ask for and hands the control back. The helpers treat an absent action or border
 * colour as a request to leave that part alone, so callers can omit them. No state is kept between
 * calls.
 */
#include "foundation/QXUIFactory.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXCustomNavigationBar.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

namespace {

// Settings common to the plain text field and the search field; the return key and any keyboard
// type are left to the caller, because the two differ there.
void plainTyping(qx::TextField& field)
{
    field.setAutocapitalizationType(qx::TextAutocapitalizationType::None);
    field.setAutocorrectionType(qx::TextAutocorrectionType::No);
    field.setSpellCheckingType(qx::TextSpellCheckingType::No);
    field.setEnablesReturnKeyAutomatically(true);
    field.setBorderStyle(qx::TextBorderStyle::RoundedRect);
    field.setClearButtonMode(qx::TextFieldViewMode::Always);
    field.setContentVerticalAlignment(qx::ContentVerticalAlignment::Center);
}

void addTouchUpInside(qx::Control& control, const void* target, qx::Control::Action selector)
{
    // An empty action is not registered, so a touch never reaches a function object with nothing
    // to call.
    if (selector)
        control.addTarget(target, {}, qx::ControlEventTouchUpInside, std::move(selector));
}

void applyBorder(qx::View& view, double cornerRadius, double borderWidth, const std::optional<qx::Color>& borderColor)
{
    // The colour acts as the switch for the whole border: without it a corner radius of, say, 8 is
    // ignored too, and the view keeps its own corners.
    if (!borderColor)
        return;
    view.setCornerRadius(cornerRadius);
    view.setBorderWidth(borderWidth);
    view.setBorderColor(*borderColor);
}

qx::TextAlignment alignmentForCode(int64_t code)
{
    // The codes are mapped one by one, so they need not match the numeric values of the enum. Left
    // covers 0 as well as unknown codes such as 7 or -1.
    switch (code) {
    case 1:
        return qx::TextAlignment::Center;
    case 2:
        return qx::TextAlignment::Right;
    case 3:
        return qx::TextAlignment::Justified;
    case 4:
        return qx::TextAlignment::Natural;
    default:
        return qx::TextAlignment::Left;
    }
}

} // namespace

std::shared_ptr<qx::TextField> QXUIFactory::textFieldWithFrame(const qx::Rect& frame, const std::string& placeHolder)
{
    auto field = std::make_shared<qx::TextField>(frame);
    field->setPlaceholder(placeHolder);
    plainTyping(*field);
    field->setKeyboardType(qx::KeyboardType::Default);
    field->setReturnKeyType(qx::ReturnKeyType::Done);
    return field;
}

std::shared_ptr<qx::TextField> QXUIFactory::searchBarWithFrame(const qx::Rect& frame, const std::string& placeHolder, bool addSearchButton,
    const void* target, qx::Control::Action selector)
{
    auto field = std::make_shared<qx::TextField>(frame);
    field->setPlaceholder(placeHolder);
    field->setTextAlignment(qx::TextAlignment::Left);
    plainTyping(*field);
    field->setReturnKeyType(qx::ReturnKeyType::Search);
    if (addSearchButton) {
        double h = frame.height();
        // The button is a square as high as the field, and a quarter of the height is inset on
        // each side. For a height of 40 that is a 40 by 40 button with insets of 10, leaving 20 by
        // 20 for the icon.
        auto button = std::make_shared<qx::Button>(qx::Rect(0, 0, h, h));
        button->setImage(qx::ImageCatalog::named("icon_search_button"));
        button->setContentEdgeInsets({ h * 0.25, h * 0.25, h * 0.25, h * 0.25 });
        addTouchUpInside(*button, target, std::move(selector));
        field->setLeftView(button);
        // The left view has its own display mode, set here so that the button stays both while the
        // field is empty and during editing.
        field->setLeftViewMode(qx::TextFieldViewMode::Always);
    }
    return field;
}

std::shared_ptr<qx::Button> QXUIFactory::buttonWithFrame(const qx::Rect& frame, const ImageButton& options, const void* target,
    qx::Control::Action selector)
{
    auto button = std::make_shared<qx::Button>(frame, qx::ButtonType::Custom);
    button->setBackgroundColor(qx::Color::clearColor());
    // The pairs hold references to the names in options rather than copies; this is sound because
    // the array is used only within this call, while options is alive.
    const std::pair<const std::optional<std::string>&, unsigned> images[] = {
        { options.image, qx::ControlStateNormal },
        { options.highlightedImage, qx::ControlStateHighlighted },
        { options.selectedImage, qx::ControlStateSelected },
        { options.disabledImage, qx::ControlStateDisabled },
    };
    for (const auto& [name, state] : images) {
        // A state without a name gets no image call at all, so the button's own behaviour for that
        // state remains.
        if (name)
            button->setImage(qx::ImageCatalog::named(*name), state);
    }
    button->setContentEdgeInsets(options.contentEdgeInsets);
    addTouchUpInside(*button, target, std::move(selector));
    return button;
}

std::shared_ptr<qx::Button> QXUIFactory::buttonWithFrame(const qx::Rect& frame, const TitleButton& options, const void* target,
    qx::Control::Action selector)
{
    auto button = std::make_shared<qx::Button>(frame, qx::ButtonType::Custom);
    button->setBackgroundColor(options.backgroundColor);
    button->setTitle(options.title, qx::ControlStateNormal);
    button->setTitleColor(options.titleColor, qx::ControlStateNormal);
    // Only the normal and disabled states get a colour here; the title text is set for the normal
    // state alone.
    button->setTitleColor(options.disabledColor, qx::ControlStateDisabled);
    button->titleLabel()->setFont(options.titleFont);
    applyBorder(*button, options.cornerRadius, options.borderWidth, options.borderColor);
    addTouchUpInside(*button, target, std::move(selector));
    return button;
}

std::shared_ptr<qx::Label> QXUIFactory::labelWithFrame(const qx::Rect& frame, const qx::Color& backgroundColor, double cornerRadius,
    double borderWidth, const std::optional<qx::Color>& borderColor, const qx::Font& font, const qx::Color& textColor, const std::string& text,
    int64_t textAlignment, int64_t numberOfLines)
{
    auto label = std::make_shared<qx::Label>(frame);
    label->setBackgroundColor(backgroundColor);
    label->setFont(font);
    label->setTextColor(textColor);
    label->setText(text);
    label->setTextAlignment(alignmentForCode(textAlignment));
    // The line count arrives as a 64-bit number and is narrowed to int, so it has to fit that
    // range.
    label->setNumberOfLines(static_cast<int>(numberOfLines));
    applyBorder(*label, cornerRadius, borderWidth, borderColor);
    return label;
}

std::shared_ptr<qx::TableView> QXUIFactory::tableView()
{
    auto table = std::make_shared<qx::TableView>(qx::Rect(), qx::TableViewStyle::Plain);
    table->setSeparatorColor(QXColorMaker::grayD9D9D9WithAlpha(1.0));
    // An empty footer view ends the table after its last row, which keeps separators from being
    // drawn through the unused space below.
    table->setTableFooterView(std::make_shared<qx::View>());
    table->setBackgroundColor(qx::Color::clearColor());
    return table;
}

std::shared_ptr<QXCustomNavigationBar> QXUIFactory::addCustomNavigationBarFormViewController(qx::ViewController& viewController)
{
    auto bar = QXCustomNavigationBar::create();
    // Fitting needs the finished bar and the screen together, so it follows creation; the returned
    // pointer is the same bar that was fitted.
    bar->fitForViewController(viewController);
    return bar;
}
