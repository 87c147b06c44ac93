/*
 * Builds a share item from a 60-point square button and a title directly below it. The constructor
 * leaves both parts null, so items are made through create(), which runs build().
 */
#include "comment/QXShareItemView.h"

#include "foundation/QXColorMaker.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

using namespace qx;

QXShareItemView::QXShareItemView(const Rect& frame)
    : View(frame)
{
}

std::shared_ptr<QXShareItemView> QXShareItemView::create(const Rect& frame)
{
    // The parts join the item once it is owned, as a view takes subviews only then.
    auto item = std::make_shared<QXShareItemView>(frame);
    item->build();
    return item;
}

void QXShareItemView::build()
{
    m_button = Button::buttonWithType(ButtonType::Custom);
    m_button->setFrame({ 0, 0, 60, 60 });
    m_button->setBackgroundColor(Color::clearColor());
    m_button->setCornerRadius(13);
    // Keeps the picture inside the rounded corners.
    m_button->setClipsToBounds(true);
    addSubview(m_button);

    // Starts where the button ends, at y 60, and its 25 points bring the item to 85.
    m_titleLabel = std::make_shared<Label>(Rect(0, 60, 60, 25));
    m_titleLabel->setBackgroundColor(Color::clearColor());
    m_titleLabel->setFont(Font::systemFontOfSize(12));
    m_titleLabel->setTextColor(QXColorMaker::gray4E4E4EWithAlpha(1));
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    addSubview(m_titleLabel);
}

QXShareItemView::~QXShareItemView() = default;
