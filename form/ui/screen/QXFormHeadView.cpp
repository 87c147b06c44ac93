/*
 * Draws a group's header as one line of text, a fold glyph followed by the group name, over a thin
 * white line at the bottom edge. refreshUIWithModle composes the text, and the label and line are
 * created the first time groupNameLabel is called. The label class recognises the glyph by the
 * start of its text, so the glyph has to stay first in the string.
 */
#include "form/ui/screen/QXFormHeadView.h"

#include "form/model/QXFormDataGroupModel.h"
#include "foundation/QXColorMaker.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Label.h"

using namespace qx;

namespace {

// The fold glyphs belong to the application's icon font. Where that font does not draw them, the
// label draws its own markers in their place: a triangle pointing down for an open group and one
// pointing right for a folded group, followed by the rest of the text.
class FoldGlyphLabel : public Label {
public:
    void drawTextInRect(GraphicsContext& context, const Rect& rect) override
    {
        const std::string& text = this->text();
        bool open = text.rfind(QXFormHeadView::openGlyph, 0) == 0;
        bool folded = text.rfind(QXFormHeadView::foldedGlyph, 0) == 0;
        // The fallback drawing is needed only when the text starts with a glyph and the icon font
        // is absent; all other text goes to the base class.
        if ((!open && !folded) || Font::fontWithName(Font::iconFontName, 14)) {
            Label::drawTextInRect(context, rect);
            return;
        }
        double size = 9;
        double x = rect.x() + 1;
        // Centres a 9-point box vertically: in a label 29 high at y 0, the box starts at (29 - 9)
        // / 2 = 10.
        double y = rect.y() + (rect.height() - size) / 2;
        context.save();
        context.beginPath();
        if (open) {
            context.moveTo(Point(x, y + 1));
            context.addLineTo(Point(x + size, y + 1));
            context.addLineTo(Point(x + size / 2, y + size - 1));
        } else {
            context.moveTo(Point(x + 1, y));
            context.addLineTo(Point(x + size - 1, y + size / 2));
            context.addLineTo(Point(x + 1, y + size));
        }
        context.closePath();
        context.setFillColor(textColor());
        context.fillPath();
        context.restore();
        TextStyle style = textStyle();
        style.font = Font::systemFontOfSize(14);
        // Both glyphs take three bytes in UTF-8, so this cuts exactly the glyph and leaves the two
        // spaces and the name. A glyph of another byte length would need another number.
        std::string rest = text.substr(3);
        // The triangle ends 10 points in, so text starts at 12; the clamp keeps a very narrow
        // label from giving a negative width.
        TextLayout layout(rest, style, Size(std::max(0.0, rect.width() - 12), rect.height()));
        double height = std::min(rect.height(), layout.size().height);
        context.drawText(layout, Rect(rect.x() + 12, rect.y() + (rect.height() - height) / 2, std::max(0.0, rect.width() - 12), height));
    }
};

} // namespace

QXFormHeadView::QXFormHeadView(const Rect& frame)
    : Control(frame)
{
    setBackgroundColor(QXColorMaker::grayF5F5F5WithAlpha(1));
    setBorderWidth(0.25);
    setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(1));
}

QXFormHeadView::~QXFormHeadView() = default;

std::shared_ptr<Label> QXFormHeadView::groupNameLabel()
{
    if (!m_groupNameLabel) {
        m_groupNameLabel = std::make_shared<FoldGlyphLabel>();
        m_groupNameLabel->setBackgroundColor(Color::clearColor());
        m_groupNameLabel->setFont(Font::fontWithName(Font::iconFontName, 14).value_or(Font::systemFontOfSize(14)));
        m_groupNameLabel->setTextColor(QXColorMaker::gray171717WithAlpha(1));
        // Touches must reach the header control itself, not the label or line lying on it.
        m_groupNameLabel->setUserInteractionEnabled(false);
        addSubview(m_groupNameLabel);
        m_bottomLine = std::make_shared<View>();
        m_bottomLine->setBackgroundColor(Color::whiteColor());
        m_bottomLine->setUserInteractionEnabled(false);
        addSubview(m_bottomLine);
        // Gives the new views their frames at once instead of at the next layout pass.
        layoutSubviews();
    }
    return m_groupNameLabel;
}

void QXFormHeadView::layoutSubviews()
{
    Rect bounds = this->bounds();
    // Leaves 10 points free on the left and 60 on the right: a header of 375 by 30 gets a label of
    // 305 by 29, with the line at y 29.
    if (m_groupNameLabel)
        m_groupNameLabel->setFrame(Rect(10, 0, std::max(0.0, bounds.width() - 70), std::max(0.0, bounds.height() - 1)));
    if (m_bottomLine)
        m_bottomLine->setFrame(Rect(0, bounds.height() - 1, bounds.width(), 1));
}

void QXFormHeadView::refreshUIWithModle(const QXFormDataGroupModel& group)
{
    // A group without a name still shows its glyph, so it can be seen as open or folded.
    std::string name = group.groupName().isNoneOrNull() ? std::string() : group.groupName().stringValue();
    groupNameLabel()->setText(std::string(group.isfold() ? foldedGlyph : openGlyph) + "  " + name);
}
