/*
 * Shows the number of attached files, right-aligned beside a file glyph. Each binding lets the
 * base class lay out the row first and then replaces the value column's frame, colour and text, so
 * that order must stay.
 */
#include "form/ui/cells/QXFormAttachmentsFieldCell.h"

#include "form/model/QXFormFieldCellModel.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXLabel.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Label.h"

using namespace qx;

// Makes the glyph label on first use and keeps it for later bindings; without the icon font it
// falls back to the system font.
std::shared_ptr<Label> QXFormAttachmentsFieldCell::filesLabel()
{
    if (!m_filesLabel) {
        m_filesLabel = std::make_shared<Label>();
        m_filesLabel->setText("\xee\x98\x86"); // U+E606, the file glyph of the icon font.
        m_filesLabel->setFont(Font::fontWithName(Font::iconFontName, 18).value_or(Font::systemFontOfSize(18)));
        m_filesLabel->setTextAlignment(TextAlignment::Right);
        m_filesLabel->setBackgroundColor(Color::clearColor());
        m_filesLabel->setTextColor(QXColorMaker::gray999999WithAlpha(1));
        contentView()->addSubview(m_filesLabel);
    }
    return m_filesLabel;
}

void QXFormAttachmentsFieldCell::refreshWithFieldModel(const std::shared_ptr<QXFormFieldCellModel>& field)
{
    QXBaseFormFieldTableViewCell::refreshWithFieldModel(field);
    if (!field)
        return;
    double width = screenWidth();
    double height = field->height();
    auto glyph = filesLabel();
    glyph->setFrame(Rect(width - 35, 1, 20, height - 2));
    auto value = valueLabel();
    // With a width of 400 the text runs from 125 to 355, which leaves 10 before the glyph at 365.
    value->setFrame(Rect(width / 4 + 25, 8, width * 3 / 4 - 70, height - 16));
    value->setTextAlignment(TextAlignment::Right);
    // A modified field keeps the orange even when it is read-only.
    Color color = field->isModify() ? QXColorMaker::orangeFF5E5EWithAlpha(1)
                                    : (field->isEnable() ? QXColorMaker::gray171717WithAlpha(1) : QXColorMaker::grayA3A3A3WithAlpha(1));
    glyph->setTextColor(color);
    value->setTextColor(color);
    // A value that is no list counts as zero files.
    size_t count = field->value().isArray() ? field->value().count() : 0;
    value->setText("共 " + std::to_string(count) + " 个文件");
}
