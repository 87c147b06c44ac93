/*
 * Builds a white view with one grey label and keeps the text so that it can be read back later.
 */
#include "workflow/QXWFTabPlaceholderView.h"

#include "foundation/QXColorMaker.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Label.h"

using namespace qx;

std::shared_ptr<QXWFTabPlaceholderView> QXWFTabPlaceholderView::create(const std::string& text)
{
    auto view = std::make_shared<QXWFTabPlaceholderView>();
    view->m_text = text;
    view->setBackgroundColor(Color::whiteColor());
    view->setAutoresizesSubviews(true);
    auto label = std::make_shared<Label>(Rect(20, 20, 280, 40));
    label->setText(text);
    label->setFont(Font::systemFontOfSize(14));
    label->setTextColor(QXColorMaker::gray999999WithAlpha(1));
    label->setNumberOfLines(0);
    // The label follows the width of the view, which relies on the view resizing its subviews, and
    // wraps without a line limit.
    label->setAutoresizingMask(AutoresizingFlexibleWidth);
    view->addSubview(label);
    return view;
}
