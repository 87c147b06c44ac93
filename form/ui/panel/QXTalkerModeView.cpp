/*
 * Gives the modes shared measuring helpers, a common counter label and the move that lifts a text
 * mode over the keyboard. The input area's height and the length limit are read from the panel,
 * and the slide itself is left to it.
 */
#include "form/ui/panel/QXTalkerModeView.h"

#include "form/ui/panel/QXTalkerView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <algorithm>

using namespace qx;

QXTalkerModeView::QXTalkerModeView(QXTalkerView& panel)
    : m_panel(panel)
{
}

QXTalkerModeView::~QXTalkerModeView() = default;

double QXTalkerModeView::screenWidth() { return Screen::mainScreen().bounds().width(); }
double QXTalkerModeView::screenHeight() { return Screen::mainScreen().bounds().height(); }

double QXTalkerModeView::textHeight(const std::string& text, double fontSize, double width)
{
    // The height is unbounded so the text wraps in full, and the width is floored at 1 so that a
    // zero or negative width still gives a usable box.
    return QXCommonUtil::countSizeWithText(Value(text), Size(std::max(1.0, width), TextLayout::unbounded), Font::systemFontOfSize(fontSize)).height;
}

std::shared_ptr<Label> QXTalkerModeView::makeCounterLabel()
{
    auto label = std::make_shared<Label>(Rect(10, QXTalkerView::toolBarHeight, screenWidth() - 65, 13));
    label->setFont(Font::systemFontOfSize(13));
    label->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
    label->setTextAlignment(TextAlignment::Right);
    return label;
}

void QXTalkerModeView::refreshCounter(Label& label, size_t length) const
{
    label.setText(std::to_string(length) + "/" + std::to_string(m_panel.inputLength()));
}

void QXTalkerModeView::riseAboveKeyboard(double keyboardHeight, std::function<void(double)> layout)
{
    // Read once, so the slide and the later layout agree. With a screen of 667, a keyboard of 216
    // and an input height of 44, the top is 387 and the height 64, which ends at 451, the
    // keyboard's upper edge.
    double inputHeight = m_panel.inputViewHeight();
    m_panel.slidePanel(screenHeight() - keyboardHeight - inputHeight - 20, inputHeight + 20, [layout = std::move(layout), inputHeight] { layout(inputHeight); }, true);
}
