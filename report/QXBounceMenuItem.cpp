/*
 * Builds one menu entry and sizes its icon and title by the screen's width relative to 320. The
 * two subviews are made on first use and then reused. Entries are made through create, which also
 * adds the subviews; the constructor alone only fills them.
 */
#include "report/QXBounceMenuItem.h"

#include "foundation/QXColorMaker.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

using namespace qx;

QXBounceMenuItem::QXBounceMenuItem(const std::string& title, const Image& iconImage, Method method)
    : m_method(std::move(method))
{
    iconImageView()->setImage(iconImage);
    titleLabel()->setText(title);
}

std::shared_ptr<QXBounceMenuItem> QXBounceMenuItem::create(const std::string& title, const Image& iconImage, Method method)
{
    auto item = std::make_shared<QXBounceMenuItem>(title, iconImage, std::move(method));
    item->addSubview(item->iconImageView());
    item->addSubview(item->titleLabel());
    return item;
}

QXBounceMenuItem::~QXBounceMenuItem() = default;

std::shared_ptr<ImageView> QXBounceMenuItem::iconImageView()
{
    if (!m_iconImageView) {
        m_iconImageView = std::make_shared<ImageView>();
        // The icon takes no touches itself, so that they reach the entry, which carries the
        // action.
        m_iconImageView->setUserInteractionEnabled(false);
    }
    return m_iconImageView;
}

std::shared_ptr<Label> QXBounceMenuItem::titleLabel()
{
    if (!m_titleLabel) {
        m_titleLabel = std::make_shared<Label>();
        m_titleLabel->setTextAlignment(TextAlignment::Center);
        m_titleLabel->setBackgroundColor(Color::clearColor());
        m_titleLabel->setFont(Font::systemFontOfSize(14));
        m_titleLabel->setTextColor(QXColorMaker::gray171717WithAlpha(1));
        m_titleLabel->setUserInteractionEnabled(false);
    }
    return m_titleLabel;
}

void QXBounceMenuItem::setFrame(const Rect& frame)
{
    Control::setFrame(frame);
    // The parts follow the screen, not the given size. On a screen 640 wide s is 2: the icon is
    // 140 square, and the title starts at 145 and ends at 190, which is 95 * s.
    double s = Screen::mainScreen().size().width / 320;
    iconImageView()->setFrame(Rect(0, 0, 70 * s, 70 * s));
    titleLabel()->setFrame(Rect(0, 70 * s + 5, 70 * s, 25 * s - 5));
}

void QXBounceMenuItem::sendMethod()
{
    // Calling an empty function would throw, so an entry without a method does nothing.
    if (m_method)
        m_method(*this);
}

std::string QXBounceMenuItem::visibleText() const
{
    // Reads the member directly, since titleLabel() would create the label and cannot be called on
    // a const entry.
    return m_titleLabel ? m_titleLabel->text() : std::string();
}
