/*
 * Draws one report row as a cell: a round picture at the left, the first three visible fields
 * beside it and the rest in full-width lines below. The frame must be set before
 * refreshUIWithModel, which lays out from the widths setFrame stores. A refresh makes any missing
 * labels, fills the picture, then styles, fills and places the fields at a running height. Labels,
 * picture and data-link marks are kept between refreshes, so fonts, colours and tap handling are
 * set again each time. Taps go to a weakly held delegate, which is first asked whether it responds
 * to them.
 */
#include "report/QXReportCellContentView.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXImageView.h"
#include "foundation/QXLabel.h"
#include "net/QXDataService.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/gfx/StyleBook.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "report/model/QXReportFieldModel.h"
#include "report/model/QXReportLineModel.h"
#include "report/model/ReportText.h"

#include <cmath>

using namespace qx;

namespace {

// The colour "#RRGGBB"; anything else keeps the default colour.
std::optional<Color> colorFromHex(const Value& text)
{
    if (!text.isString())
        return std::nullopt;
    const std::string& hex = text.stringValue();
    if (hex.size() != 7 || hex[0] != '#')
        return std::nullopt;
    for (size_t i = 1; i < 7; ++i) {
        // std::isxdigit is undefined for a negative char, which a non-ASCII byte can be, hence the
        // cast.
        if (!std::isxdigit(static_cast<unsigned char>(hex[i])))
            return std::nullopt;
    }
    // std::stoi reads decimal, so the two hex digits are converted to base 10 first. "#FF8000"
    // gives 255/255 = 1 for red, 128/255 or about 0.5 for green, and 0 for blue.
    auto channel = [&](size_t at) { return std::stoi(QXCommonUtil::changeScaleForString(hex.substr(at, 2), 16, 10)) / 255.0; };
    return Color(channel(1), channel(3), channel(5), 1);
}

// Absent values, arrays and dictionaries become empty text, so a missing prefix or suffix adds
// nothing when the parts are joined.
std::string plainText(const Value& value)
{
    if (!ReportText::isPresent(value))
        return {};
    if (value.isString())
        return value.stringValue();
    if (value.isArray() || value.isDictionary())
        return {};
    return value.description();
}

} // namespace

QXReportCellContentView::QXReportCellContentView()
{
    setBackgroundColor(Color::whiteColor());
    setClipsToBounds(true);
}

// Attaches the picture, which neither the constructor nor imageView() does; an instance made
// another way has no picture on screen.
std::shared_ptr<QXReportCellContentView> QXReportCellContentView::create()
{
    auto view = std::make_shared<QXReportCellContentView>();
    view->addSubview(view->imageView());
    return view;
}

QXReportCellContentView::~QXReportCellContentView() = default;

std::shared_ptr<QXImageView> QXReportCellContentView::imageView()
{
    if (!m_imageView) {
        m_imageView = std::make_shared<QXImageView>();
        m_imageView->setBackgroundColor(Color::clearColor());
        m_imageView->setClipsToBounds(true);
    }
    return m_imageView;
}

// Only stores the new widths. Labels already placed stay where they are until the next refresh.
void QXReportCellContentView::setFrame(const Rect& frame)
{
    View::setFrame(frame);
    m_captionWidth = frame.width() * 0.3;
    m_wholeWidth = frame.width();
}

// Grows the header, value and markup lists in step, so one index serves all three; it never
// shrinks them. The value's tag is that same index, which clickedLabel later reports.
void QXReportCellContentView::makeLabels(size_t count)
{
    if (!m_imageViewTargeted) {
        // The target is this view, which exists only as a shared object once it is in a cell.
        m_imageViewTargeted = true;
        imageView()->addActionForTouchUpInside(qx::weakLambda(this, [](QXReportCellContentView& self, QXImageView&) {
            self.clickedImage();
        }));
    }
    while (m_headerLabels.size() < count) {
        size_t index = m_headerLabels.size();
        auto header = std::make_shared<Label>();
        header->setBackgroundColor(Color::clearColor());
        header->setFont(Font::systemFontOfSize(13));
        header->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
        addSubview(header);
        m_headerLabels.push_back(header);

        auto value = std::make_shared<QXLabel>();
        value->setBackgroundColor(Color::clearColor());
        value->setTextColor(QXColorMaker::gray171717WithAlpha(1));
        value->setTag(static_cast<int>(index));
        value->addActionForTouchUpInside(qx::weakLambda(this, [](QXReportCellContentView& self, QXLabel& sender) {
            self.clickedLabel(sender);
        }));
        addSubview(value);
        m_valueLabels.push_back(value);
        m_valueMarkup.emplace_back();
    }
}

// Escapes after joining and before adding the underline tag, so markup characters in the data show
// as text. Prefix "$", value "5" and suffix " M" give "$5 M", or "<u>$5 M</u>" when underlined.
std::string QXReportCellContentView::valueMarkup(const Value& dataFormat, const Value& value, bool underline)
{
    std::string text;
    if (QXCommonUtil::checkNotNull(dataFormat) && dataFormat.isDictionary())
        text = plainText(dataFormat.get("DataPrefix")) + plainText(value) + plainText(dataFormat.get("DataSuffix"));
    else
        text = plainText(value);
    std::string markup = StyleBook::escapeMarkup(text);
    return underline ? "<u>" + markup + "</u>" : markup;
}

void QXReportCellContentView::refreshUIWithModel(const std::shared_ptr<QXReportLineModel>& row)
{
    if (!row)
        return;
    const auto& fields = row->reportFields();
    makeLabels(fields.size());
    // Numbers this refresh. The text picture may arrive after the view has moved on to another
    // row, and its callback drops an image whose number is no longer current.
    uint64_t generation = ++m_refreshGeneration;

    double lineHeight = row->lineHeight();
    double wholeWidth = m_wholeWidth;
    double captionWidth = m_captionWidth;
    // Three lines plus 2 points: a line height of 20 gives a side of 62, and the radius of 31
    // makes it a circle.
    double side = 3 * lineHeight + 2;
    auto picture = imageView();
    picture->setFrame(Rect(12, 12.5, side, side));
    picture->setCornerRadius(side / 2);
    if (auto first = row->firstImage()) {
        picture->setUserInteractionEnabled(true);
        picture->setImageWithAttachmentModel(first, nullptr, static_cast<int64_t>(std::ceil(side)), Image(), Image());
    } else {
        picture->setUserInteractionEnabled(false);
        if (!fields.empty()) {
            const auto& firstField = fields.front();
            // The picture is made from the first field's value, or from its header when the value
            // is null or not a string.
            Value text = firstField->value().isString() && QXCommonUtil::checkNotNull(firstField->value()) ? firstField->value()
                                                                                                             : firstField->header();
            QXDataService::getImageWithText(text, firstField->Id(), Size(side, side), 0, qx::weakLambda(this, [generation](QXReportCellContentView& self, const Image& image, const QXOutcome&) {
                if (self.m_refreshGeneration == generation)
                    self.imageView()->setImage(image);
            }));
        }
    }

    auto visible = row->visibleLineNum();
    // Up to three lines are centred in the row: with height 85, line height 20 and two lines, y
    // starts at (85 - 40) / 2 = 22.5. This relies on the model's visible line count matching the
    // fields that are not hidden.
    double y = visible > 3 ? 10 : (row->height() - lineHeight * static_cast<double>(visible)) / 2;
    StyleBook styles;
    // Counts visible fields only, so a hidden field takes no line and does not use up a place
    // beside the picture.
    int64_t shown = 0;
    for (size_t index = 0; index < fields.size(); ++index) {
        const auto& field = fields[index];
        auto& header = m_headerLabels[index];
        auto& value = m_valueLabels[index];
        header->setText(field->header().isString() ? field->header().stringValue() : std::string());
        header->setHidden(field->isHidden());
        value->setHidden(field->isHidden());
        std::string key = field->fieldMap().isString() ? field->fieldMap().stringValue() : std::string();
        // Looked up before the hidden check, because a field that is now hidden may still have its
        // mark on screen from an earlier refresh.
        auto mark = m_dataLinkMarks.find(key);
        if (field->isHidden()) {
            if (mark != m_dataLinkMarks.end())
                mark->second->removeFromSuperview();
            continue;
        }

        Color valueColor = colorFromHex(field->fontColor()).value_or(QXColorMaker::gray171717WithAlpha(1));
        Font valueFont = Font::systemFontOfSize(13);
        if (field->isHighlight()) {
            header->setFont(Font::boldSystemFontOfSize(13));
            header->setTextColor(QXColorMaker::gray171717WithAlpha(1));
            valueFont = field->italic() ? Font::fontWithName("Helvetica-BoldOblique", 13).value_or(Font::boldSystemFontOfSize(13))
                                        : Font::boldSystemFontOfSize(13);
        } else {
            header->setFont(Font::systemFontOfSize(13));
            header->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
            valueFont = field->italic() ? Font::italicSystemFontOfSize(13) : Font::systemFontOfSize(13);
        }
        value->setFont(valueFont);
        value->setTextColor(valueColor);
        // The style book is shared by the whole loop, so the body style must be set before this
        // field's markup is turned into text.
        styles.setFont("body", valueFont);
        styles.setColor("body", valueColor);

        std::string markup;
        if (field->isPicture().boolValue())
            markup = "共 " + std::to_string(field->attachmentsList().size()) + " 张图片";
        else if (field->isAttachment().boolValue())
            markup = "共 " + std::to_string(field->attachmentsList().size()) + " 份文件";
        else {
            // The style stays set for later fields but does not affect them, as their markup has
            // the tag only when they are underlined themselves.
            if (field->fontUnderline())
                styles.setUnderline("u", UnderlineStyle::Single);
            markup = valueMarkup(field->dataFormat(), field->value(), field->fontUnderline());
        }
        m_valueMarkup[index] = markup;
        value->setAttributedText(styles.attributedStringFromMarkup(markup));

        if (shown <= 2) {
            // With a width of 320 the caption width is 96 and a is 197 * 0.3 = 59.1. The header
            // starts at 123, the value at 197.1 with width 110.9, ending 12 short of the right
            // edge.
            double a = (wholeWidth - captionWidth - 27) * 0.3;
            header->setFrame(Rect(captionWidth + 27, y, a, lineHeight));
            value->setFrame(Rect(captionWidth + a + 42, y, wholeWidth - captionWidth - a - 54, lineHeight));
        } else {
            // Added once, before the fourth line, to clear the picture. Starting from 10, that
            // line stands at three line heights + 20, while the picture ends at three line heights
            // + 14.5.
            if (shown == 3)
                y += 10;
            header->setFrame(Rect(12, y, captionWidth, lineHeight));
            value->setFrame(Rect(captionWidth + 27, y, wholeWidth - captionWidth - 39, lineHeight));
        }

        if (field->enableDataLink()) {
            value->setUserInteractionEnabled(true);
            // Marks are kept by the field's map name and reused, so a later refresh moves the
            // existing image instead of making another.
            if (mark == m_dataLinkMarks.end()) {
                auto image = std::make_shared<ImageView>(ImageCatalog::named("icon_portrait_report_dataLink"));
                mark = m_dataLinkMarks.emplace(key, image).first;
            }
            mark->second->setFrame(Rect(bounds().width() - 10, y + (lineHeight - 7) / 2, 7, 7));
            addSubview(mark->second);
        } else {
            // Without a data link the value takes no taps, so clickedLabel does not run for it.
            value->setUserInteractionEnabled(false);
            if (mark != m_dataLinkMarks.end())
                mark->second->removeFromSuperview();
        }
        y += lineHeight;
        ++shown;
    }
}

void QXReportCellContentView::clickedImage()
{
    auto delegate = m_delegate.lock();
    if (delegate && delegate->respondsToClickedHeadImage())
        delegate->contentViewClickedHeadImage(*this);
}

// The reported index is the field's place in the row's full list, hidden fields included: with the
// second of three fields hidden, a tap on the last reports 2.
void QXReportCellContentView::clickedLabel(QXLabel& label)
{
    auto delegate = m_delegate.lock();
    if (delegate && delegate->respondsToDidSelectedLine())
        delegate->contentViewDidSelectedLineAtIndex(*this, label.tag());
}

void QXReportCellContentView::touchesEnded(const TouchList&)
{
    // Locking keeps the delegate alive for the call; once it is gone, the touch is ignored.
    auto delegate = m_delegate.lock();
    if (delegate && delegate->respondsToTouchUpInside())
        delegate->contentViewTouchUpInside(*this);
}
