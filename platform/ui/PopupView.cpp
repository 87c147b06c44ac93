/*
 * Builds, lays out, shows and fades the panel that alerts and sheets have in common. Buttons are
 * kept as entries whose views are made by build, which runs on present or prepare and again for
 * each button added later. Changes to text, buttons or accessory views ask for a new layout, and
 * layoutSubviews stacks everything from the top down and sizes the panel to the sum. A static list
 * of weak pointers records the popups in the order they were shown. The popup must be owned by a
 * shared_ptr before present, prepare or removeAnimated is called.
 */
#include "platform/ui/PopupView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <cmath>

namespace qx {

namespace {

constexpr double alertWidth = 270;
constexpr double buttonHeight = 44;
constexpr double sheetButtonHeight = 57;
constexpr double hairline = 0.5;

std::vector<std::weak_ptr<PopupView>>& shownPopups()
{
    static std::vector<std::weak_ptr<PopupView>> popups;
    return popups;
}

} // namespace

PopupView::PopupView(std::string title, std::string message)
    : m_title(std::move(title))
    , m_message(std::move(message))
{
    setBackgroundColor(Color::fromWhite(0, 0.4));
    setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
}

PopupView::~PopupView() = default;

void PopupView::setTitle(std::string title)
{
    m_title = std::move(title);
    if (m_titleLabel)
        m_titleLabel->setText(m_title);
    setNeedsLayout();
}

void PopupView::setMessage(std::string message)
{
    m_message = std::move(message);
    if (m_messageLabel)
        m_messageLabel->setText(m_message);
    setNeedsLayout();
}

// Returns the index that buttonTapped will later report. Once the panel exists the view is built
// at once, because layoutSubviews expects every entry to have one.
long PopupView::addButton(std::string title, ButtonRole role)
{
    m_buttons.push_back({ std::move(title), role, nullptr });
    if (m_panel)
        build();
    return static_cast<long>(m_buttons.size()) - 1;
}

std::string PopupView::buttonTitleAtIndex(long index) const
{
    if (index < 0 || index >= numberOfButtons())
        return {};
    return m_buttons[static_cast<size_t>(index)].title;
}

std::shared_ptr<Button> PopupView::buttonAtIndex(long index) const
{
    if (index < 0 || index >= numberOfButtons())
        return nullptr;
    return m_buttons[static_cast<size_t>(index)].view;
}

std::vector<std::shared_ptr<PopupView>> PopupView::visiblePopups()
{
    std::vector<std::shared_ptr<PopupView>> popups;
    auto& shown = shownPopups();
    // Expired entries go first, so the lock in the loop below gives a live popup.
    std::erase_if(shown, [](auto& weak) { return weak.expired(); });
    for (auto& weak : shown) {
        auto popup = weak.lock();
        // A removed popup stays in the list for as long as someone owns it, so visibility is
        // checked as well.
        if (popup->isVisible())
            popups.push_back(popup);
    }
    return popups;
}

// May run repeatedly: the panel and labels are made once, and later calls add views only for
// entries without one. Fonts, colours and corners follow m_sheet at that moment, so present and
// prepare set it first.
void PopupView::build()
{
    if (!m_panel) {
        m_panel = std::make_shared<View>();
        m_panel->setBackgroundColor(Color::fromWhite(0.97));
        m_panel->setCornerRadius(m_sheet ? 0 : 12);
        m_panel->setClipsToBounds(true);
        addSubview(m_panel);
        m_titleLabel = std::make_shared<Label>();
        m_titleLabel->setFont(m_sheet ? Font::systemFontOfSize(13) : Font::boldSystemFontOfSize(17));
        m_titleLabel->setTextColor(m_sheet ? Color::fromWhite(0.56) : Color::blackColor());
        m_titleLabel->setTextAlignment(TextAlignment::Center);
        m_titleLabel->setNumberOfLines(0);
        m_titleLabel->setText(m_title);
        m_panel->addSubview(m_titleLabel);
        m_messageLabel = std::make_shared<Label>();
        m_messageLabel->setFont(Font::systemFontOfSize(13));
        m_messageLabel->setTextAlignment(TextAlignment::Center);
        m_messageLabel->setNumberOfLines(0);
        m_messageLabel->setText(m_message);
        m_panel->addSubview(m_messageLabel);
    }
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        auto& entry = m_buttons[i];
        if (entry.view)
            continue;
        entry.view = std::make_shared<Button>();
        entry.view->setTitle(entry.title);
        Color color = entry.role == ButtonRole::Destructive ? Color::fromRGB255(255, 59, 48) : Color(0, 122 / 255.0, 1);
        entry.view->setTitleColor(color);
        entry.view->setTitleColor(color.withAlpha(0.3), ControlStateHighlighted);
        entry.view->titleLabel()->setFont(entry.role == ButtonRole::Cancel ? Font::boldSystemFontOfSize(m_sheet ? 20 : 17)
                                                                            : Font::systemFontOfSize(m_sheet ? 20 : 17));
        entry.view->setBackgroundColor(Color::fromWhite(0.97));
        entry.view->setTag(static_cast<int>(i));
        long index = static_cast<long>(i);
        // The button belongs to the popup through its entry, so its action holds the popup weakly
        // to avoid an ownership cycle.
        std::weak_ptr<View> weak = weak_from_this();
        entry.view->addAction(ControlEventTouchUpInside, [weak, index](Control&) {
            if (auto self = std::static_pointer_cast<PopupView>(weak.lock()))
                self->buttonTapped(index);
        });
        m_panel->addSubview(entry.view);
    }
    setNeedsLayout();
}

// Here y runs down the panel and ends as its height. An alert with a title 20 high, a message 16
// high and two buttons goes 19, 43, 59, then 78 after the lower padding, and 122.5 after the
// button row.
void PopupView::layoutSubviews()
{
    if (!m_panel)
        return;
    Rect b = bounds();
    double width = m_sheet ? b.width() - 16 : alertWidth;
    // Without any text the padding above and below is dropped, since y stays 0 and the test
    // further down fails.
    double y = m_title.empty() && m_message.empty() ? 0 : 19;
    double textWidth = width - 32;
    if (!m_title.empty()) {
        Size size = m_titleLabel->sizeThatFits({ textWidth, 0 });
        m_titleLabel->setFrame({ 16, y, textWidth, size.height });
        y += size.height + 4;
    } else {
        m_titleLabel->setFrame({ 16, y, textWidth, 0 });
    }
    if (!m_message.empty()) {
        Size size = m_messageLabel->sizeThatFits({ textWidth, 0 });
        m_messageLabel->setFrame({ 16, y, textWidth, size.height });
        y += size.height;
    } else {
        m_messageLabel->setFrame({ 16, y, textWidth, 0 });
    }
    if (y > 0)
        y += 19;
    for (auto& view : m_accessoryViews) {
        if (view->superview() != m_panel)
            m_panel->addSubview(view);
        // The height is read before the frame is set, so an accessory view keeps its own height
        // and only its width is imposed.
        double height = view->bounds().height();
        view->setFrame({ 16, y, textWidth, height });
        y += height + 8;
    }

    double rowHeight = m_sheet ? sheetButtonHeight : buttonHeight;
    bool sideBySide = !m_sheet && m_buttons.size() == 2;
    if (sideBySide) {
        // An alert 270 wide gives two buttons of 134.75, the second starting at 135.25. The half
        // point left between them lets the darker panel show as a dividing line.
        double half = (width - hairline) / 2;
        m_buttons[0].view->setFrame({ 0, y + hairline, half, rowHeight });
        m_buttons[1].view->setFrame({ half + hairline, y + hairline, half, rowHeight });
        y += rowHeight + hairline;
    } else {
        // Stacked: in order, except that an alert puts its cancel button last.
        std::vector<size_t> order;
        // Two passes keep the order within each group: an alert with Cancel, A, B is stacked as A,
        // B, Cancel. Only positions change, so the buttons keep the indices they report.
        for (size_t i = 0; i < m_buttons.size(); ++i) {
            if (m_sheet || m_buttons[i].role != ButtonRole::Cancel)
                order.push_back(i);
        }
        for (size_t i = 0; i < m_buttons.size(); ++i) {
            if (!m_sheet && m_buttons[i].role == ButtonRole::Cancel)
                order.push_back(i);
        }
        for (size_t i : order) {
            m_buttons[i].view->setFrame({ 0, y + hairline, width, rowHeight });
            y += rowHeight + hairline;
        }
    }
    m_panel->setBackgroundColor(Color::fromWhite(0.8));
    // A sheet rests 8 points above the bottom edge. An alert is centred and rounded to whole
    // points: 122.5 high in a cover of 568, it sits at 223 instead of 222.75.
    if (m_sheet)
        m_panel->setFrame({ 8, b.height() - y - 8, width, y });
    else
        m_panel->setFrame({ std::round((b.width() - width) / 2), std::round((b.height() - y) / 2), width, y });
}

// Counts the popup as visible and lists it without touching any window, so placing it on screen is
// left to the caller.
void PopupView::prepare(bool asSheet)
{
    m_sheet = asSheet;
    build();
    m_visible = true;
    shownPopups().push_back(std::static_pointer_cast<PopupView>(shared_from_this()));
}

// The old views are taken out before the list is replaced, as afterwards nothing here would know
// them. Before the panel exists the new ones are only stored, and layoutSubviews adds them.
void PopupView::setAccessoryViews(std::vector<std::shared_ptr<View>> views)
{
    for (auto& view : m_accessoryViews)
        view->removeFromSuperview();
    m_accessoryViews = std::move(views);
    if (m_panel) {
        for (auto& view : m_accessoryViews)
            m_panel->addSubview(view);
    }
    setNeedsLayout();
}

void PopupView::setButtonEnabled(long index, bool enabled)
{
    if (auto button = buttonAtIndex(index))
        button->setEnabled(enabled);
}

bool PopupView::present(bool asSheet)
{
    // Without a key window it gives up before anything has changed, so a later attempt starts
    // afresh.
    Window* window = Window::keyWindow();
    if (!window)
        return false;
    m_sheet = asSheet;
    build();
    // The full size and the zero alpha are set outside any animation, so that the fade below
    // starts from them.
    View::performWithoutAnimation([&] {
        setFrame(window->bounds());
        setAlpha(0);
    });
    window->addSubview(shared_from_this());
    // Lays the panel out before the fade, so its frames are not set for the first time inside the
    // animation.
    layoutIfNeeded();
    m_visible = true;
    shownPopups().push_back(std::static_pointer_cast<PopupView>(shared_from_this()));
    View::animate(fadeDuration, [&] { setAlpha(1); });
    return true;
}

void PopupView::removeAnimated(bool animated)
{
    if (!m_visible)
        return;
    // Cleared before the fade, so visiblePopups leaves the popup out at once and a second call
    // does nothing.
    m_visible = false;
    auto protect = shared_from_this();
    if (!animated) {
        removeFromSuperview();
        return;
    }
    // The completion block holds the strong pointer, which keeps the popup alive until the fade is
    // over and it has left its superview.
    View::animate(fadeDuration, [&] { setAlpha(0); }, [protect](bool) { protect->removeFromSuperview(); });
}

} // namespace qx
