/*
 * Shows one summary result as a table row divided by thirds of the screen width. The labels and
 * the rule are made with the cell but join its content view at the first refresh; later refreshes
 * only replace frames and texts, with the row height taken from the model.
 */
#include "form/ui/subform/QXSubFormCountTableViewCell.h"

#include "form/model/QXSummaryModel.h"
#include "foundation/QXColorMaker.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

using namespace qx;

namespace {

std::shared_ptr<Label> makeLabel()
{
    auto label = std::make_shared<Label>();
    label->setFont(Font::systemFontOfSize(13));
    label->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    label->setNumberOfLines(0);
    label->setBackgroundColor(Color::clearColor());
    return label;
}

std::string resultText(const Value& result)
{
    if (result.isNoneOrNull())
        return {};
    std::string text = result.isString() ? result.stringValue() : result.description();
    // Searching from the start after each cut also catches a "(null)" that only forms when its
    // neighbours join. Each pass removes six characters, so the loop ends; "12(null)" becomes
    // "12".
    for (size_t found = text.find("(null)"); found != std::string::npos; found = text.find("(null)"))
        text.erase(found, 6);
    return text;
}

} // namespace

QXSubFormCountTableViewCell::QXSubFormCountTableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier))
    , m_captionLabel(makeLabel())
    , m_valueLabel(makeLabel())
    , m_line(std::make_shared<View>())
{
    setBackgroundColor(Color::clearColor());
    setSelectionStyle(TableViewCellSelectionStyle::None);
    setClipsToBounds(true);
    setBorderWidth(0.25);
    setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(1));
    m_line->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1));
}

void QXSubFormCountTableViewCell::refreshWithModel(const QXSummaryModel& model)
{
    if (!m_captionLabel->superview()) {
        contentView()->addSubview(m_captionLabel);
        contentView()->addSubview(m_line);
        contentView()->addSubview(m_valueLabel);
    }
    double W = Screen::mainScreen().bounds().width();
    double h = model.height();
    // For a screen 340 wide a third is 100: the caption runs from 20 to 120, the rule stands at
    // 123 and the value runs from 135 to 320.
    double third = (W - 40) / 3;
    m_captionLabel->setFrame(Rect(20, 5, third, h - 10));
    m_captionLabel->setText(model.caption().isString() ? model.caption().stringValue() : std::string());
    m_line->setFrame(Rect(third + 23, 0, 0.5, h));
    m_valueLabel->setFrame(Rect(third + 35, 1, (W - 40) * 2 / 3 - 15, h - 2));
    m_valueLabel->setText(resultText(model.countResult()));
}
