/*
 * Draws a bordered card of four rows for one map place: title, address, latitude and longitude.
 * The labels and lines are made once, in build(), which create() runs as soon as a shared pointer
 * holds the view. Each refresh then fills in the texts and lays out the rows from the top down,
 * with the measured address height deciding where the lower rows start. A refresh before build()
 * would reach labels that do not exist yet.
 */
#include "attendance/QXMapPaopaoView.h"

#include "platform/gfx/Font.h"
#include "platform/gfx/TextLayout.h"
#include "platform/maps/MapAnnotation.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <cstdio>

using namespace qx;

namespace {

const Color lineColor = Color::fromRGB255(0xA3, 0xA3, 0xA3);
const Color textColor = Color::fromRGB255(0x17, 0x17, 0x17);

std::shared_ptr<Label> makeLabel(const std::string& text = {})
{
    auto label = std::make_shared<Label>();
    label->setBackgroundColor(Color::clearColor());
    label->setTextColor(textColor);
    label->setFont(Font::systemFontOfSize(12));
    label->setText(text);
    return label;
}

std::shared_ptr<View> makeLine(double y, double width)
{
    auto line = std::make_shared<View>(Rect(0, y, width, 0.5));
    line->setBackgroundColor(lineColor);
    return line;
}

// Six decimals, as the address field stores its coordinates, so the callout shows the value the
// user will find in the field.
std::string numberText(double number)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", number);
    return buffer;
}

} // namespace

QXMapPaopaoView::QXMapPaopaoView()
{
    setBackgroundColor(Color::whiteColor());
    setBorderWidth(1);
    setBorderColor(lineColor);
    setCornerRadius(10);
}

std::shared_ptr<QXMapPaopaoView> QXMapPaopaoView::create()
{
    auto view = std::make_shared<QXMapPaopaoView>();
    view->build();
    return view;
}

void QXMapPaopaoView::build()
{
    double width = Screen::mainScreen().size().width;
    m_titleLabel = makeLabel();
    m_titleLabel->setFrame(Rect(0, 0, width - 100, 25));
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    m_addressCaptionLabel = makeLabel("地名:");
    m_addressLabel = makeLabel();
    // Zero lifts the line limit, so the label can wrap to the height that the refresh measures.
    m_addressLabel->setNumberOfLines(0);
    m_lineView1 = makeLine(24.5, width - 100);
    m_longitudeCaptionLabel = makeLabel("经度:");
    m_longitudeLabel = makeLabel();
    m_lineView2 = makeLine(0, width - 100);
    m_latitudeCaptionLabel = makeLabel("纬度:");
    m_latitudeLabel = makeLabel();
    auto topLine = makeLine(24.5, width - 100);
    for (auto& view : std::initializer_list<std::shared_ptr<View>> { m_titleLabel, topLine, m_addressCaptionLabel, m_addressLabel, m_lineView1,
             m_longitudeCaptionLabel, m_longitudeLabel, m_lineView2, m_latitudeCaptionLabel, m_latitudeLabel })
        addSubview(view);
}

QXMapPaopaoView::~QXMapPaopaoView() = default;

void QXMapPaopaoView::refreshWithAnnotation(const MapAnnotation& annotation)
{
    double width = Screen::mainScreen().size().width;
    Font font = Font::systemFontOfSize(12);
    double lineHeight = font.lineHeight();
    m_titleLabel->setText(annotation.title());

    std::string subtitle = annotation.subtitle();
    // The measuring width has to equal the label's width below, or the wrapping would differ from
    // the height reserved. On a 375 point screen the card is 275 wide and the text 215, from 50 to
    // 265.
    double h = TextLayout::measure(subtitle, font, Size(width - 160, TextLayout::unbounded)).height;
    m_addressCaptionLabel->setFrame(Rect(10, 25, 40, 25));
    m_addressLabel->setText(subtitle);
    // Centres the first line in a 25 point row beside its caption: a line height of 14 gives a top
    // of 5.5 + 25 = 30.5.
    m_addressLabel->setFrame(Rect(50, (25 - lineHeight) / 2 + 25, width - 160, h));

    // Bottom of the address row. An address up to 25 high keeps the plain row and ends at 50; one
    // 40 high with a line height of 14 ends at 40 + 11 + 25 = 76, which keeps the same margin
    // below as above.
    double e = h > 25 ? h + (25 - lineHeight) + 25 : 50;
    m_lineView1->setFrame(Rect(0, e - 0.5, width - 100, 0.5));
    LocationCoordinate2D coordinate = annotation.coordinate();
    m_latitudeCaptionLabel->setFrame(Rect(10, e, 40, 25));
    m_latitudeLabel->setText(numberText(coordinate.latitude) + " N");
    m_latitudeLabel->setFrame(Rect(50, e, width - 160, 25));
    m_lineView2->setFrame(Rect(0, e + 24.5, width - 100, 0.5));
    m_longitudeCaptionLabel->setFrame(Rect(10, e + 25, 40, 25));
    m_longitudeLabel->setText(numberText(coordinate.longitude) + " E");
    m_longitudeLabel->setFrame(Rect(50, e + 25, width - 160, 25));
    setFrame(Rect(0, 0, width - 100, e + 50));
}
