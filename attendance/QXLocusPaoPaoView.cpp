/*
 * Lays out a report row as a bubble of header and value lines and passes the taps on it to a
 * delegate. refreshUIWithModel does the layout: it tops up a pool of label pairs, sizes the
 * callout with or without a picture column, fills one pair for each field that is not hidden,
 * hides the spare pairs and sets the frame last. Labels, link marks, picture view and button are
 * kept between layouts, so a pass has to set again whatever an earlier row may have changed.
 */
#include "attendance/QXLocusPaoPaoView.h"

#include "attendance/QXLocusPaoPaoViewDelegate.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXImageView.h"
#include "foundation/QXLabel.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/gfx/StyleBook.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "report/model/QXReportFieldModel.h"
#include "report/model/QXReportLineModel.h"
#include "report/model/QXReportNotifications.h"
#include "report/model/ReportText.h"

#include <algorithm>
#include <cctype>

using namespace qx;

namespace {

// The colour of "#RRGGBB" (any first character); a text of another shape keeps the default colour.
Color valueColorOf(const Value& fontColor)
{
    Color fallback = QXColorMaker::gray171717WithAlpha(1);
    if (!fontColor.isString())
        return fallback;
    const std::string& text = fontColor.stringValue();
    if (text.size() != 7)
        return fallback;
    // Checking the digits first keeps std::stoi from throwing on a pair such as "G1" and from
    // reading "1G" as 1. The cast is needed because std::isxdigit is undefined for negative char
    // values.
    for (size_t i = 1; i < 7; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return fallback;
    }
    // Two digits make one channel, scaled to 0..1: "#FF8000" gives 255/255 = 1, 128/255 or about
    // 0.5, and 0.
    auto channel = [&](size_t at) { return static_cast<double>(std::stoi(text.substr(at, 2), nullptr, 16)) / 255.0; };
    return Color(channel(1), channel(3), channel(5), 1);
}

// Null, arrays and dictionaries give an empty text, so they add nothing where texts are joined;
// numbers and the like go through their description.
std::string plainText(const Value& value)
{
    if (value.isNoneOrNull() || value.isArray() || value.isDictionary())
        return {};
    return value.isString() ? value.stringValue() : value.description();
}

// The search goes on behind the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty: it would match at every step and the loop would
// never end.
void replaceAll(std::string& text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// The value text of a field: the data format's prefix and suffix around the value, every "(null)"
// left out.
std::string valueText(const QXReportFieldModel& field)
{
    std::string text;
    const Value& format = field.dataFormat();
    // Prefix and suffix stay even when the value is null: with the suffix "km" the text is then
    // just "km".
    if (QXCommonUtil::checkNotNull(format) && format.isDictionary())
        text = plainText(format.get("DataPrefix")) + plainText(field.value()) + plainText(format.get("DataSuffix"));
    else
        text = plainText(field.value());
    replaceAll(text, "(null)", "");
    return text;
}

} // namespace

QXLocusPaoPaoView::QXLocusPaoPaoView()
{
    setBackgroundColor(Color::whiteColor());
    // Without clipping, subviews would be drawn over the rounded corners.
    setClipsToBounds(true);
    setBorderWidth(1);
    setBorderColor(QXColorMaker::grayA3A3A3WithAlpha(1));
    setCornerRadius(10);
}

QXLocusPaoPaoView::~QXLocusPaoPaoView() = default;

// The subscription needs the shared pointer to the finished view, which does not exist inside the
// constructor. The picture view is also added here and nowhere else, so a callout should be built
// through this method.
std::shared_ptr<QXLocusPaoPaoView> QXLocusPaoPaoView::create()
{
    auto view = std::make_shared<QXLocusPaoPaoView>();
    view->addSubview(view->imageView());
    // A row's pictures arrive after it was built: the callout of that row lays itself out again.
    view->m_firstImageObserver = NotificationCenter::defaultCenter().subscribe(QXReportNotifications::reportLineFirstImageSet,
        weakLambda(view, [](QXLocusPaoPaoView& self, const Notification& notification) {
            auto row = self.reportLineModel();
            // The notice is sent for any row, so the sender's address decides whether it concerns
            // this callout. The kept type goes back in, or the new layout could lose its track
            // button.
            if (row && notification.sender == row.get())
                self.refreshUIWithModel(row, self.m_type);
        }));
    return view;
}

std::shared_ptr<QXImageView> QXLocusPaoPaoView::imageView()
{
    if (!m_imageView) {
        m_imageView = std::make_shared<QXImageView>();
        m_imageView->setBackgroundColor(Color::clearColor());
        m_imageView->setClipsToBounds(true);
        m_imageView->addActionForTouchUpInside(weakLambda(this, [](QXLocusPaoPaoView& self, QXImageView&) { self.clickedImage(); }));
    }
    return m_imageView;
}

// Created on first use; refreshUIWithModel places it and adds it to the callout or takes it off.
std::shared_ptr<Button> QXLocusPaoPaoView::showLocusButton()
{
    if (!m_showLocusButton) {
        m_showLocusButton = std::make_shared<Button>(ButtonType::Custom);
        m_showLocusButton->setBackgroundColor(QXColorMaker::green7DB488WithAlpha(1));
        m_showLocusButton->setTitle("查看轨迹");
        m_showLocusButton->setTitleColor(Color::whiteColor());
        m_showLocusButton->titleLabel()->setFont(Font::systemFontOfSize(13));
        m_showLocusButton->addAction(ControlEventTouchUpInside, weakLambda(this, [](QXLocusPaoPaoView& self, Control&) { self.showLocusButtonClicked(); }));
    }
    return m_showLocusButton;
}

// Only grows the pool. The three vectors get one entry each per turn, so a single line number
// addresses the header, the value and the field index; -1 means that the pair shows no field.
void QXLocusPaoPaoView::makeLinePairs(size_t count)
{
    while (m_headerLabels.size() < count) {
        auto header = std::make_shared<Label>();
        header->setBackgroundColor(Color::clearColor());
        header->setFont(Font::systemFontOfSize(13));
        header->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
        addSubview(header);
        m_headerLabels.push_back(header);

        auto value = std::make_shared<QXLabel>();
        value->setBackgroundColor(Color::clearColor());
        value->setTextColor(QXColorMaker::gray171717WithAlpha(1));
        // The callback gets the label and not its line; clickedLabel finds the line by the label's
        // address.
        value->addActionForTouchUpInside(weakLambda(this, [](QXLocusPaoPaoView& self, QXLabel& label) { self.clickedLabel(label); }));
        addSubview(value);
        m_valueLabels.push_back(value);
        m_fieldIndexOfLine.push_back(-1);
    }
}

// A null row is stored too, so reportLineModel() then gives null, but the labels and the frame
// stay as they were.
void QXLocusPaoPaoView::refreshUIWithModel(const std::shared_ptr<QXReportLineModel>& row, int64_t type)
{
    m_reportLineModel = row;
    m_type = type;
    if (!row)
        return;
    const auto& fields = row->reportFields();
    double screenWidth = Screen::mainScreen().size().width;
    double width = screenWidth - 20;
    double lineHeight = row->lineHeight();
    // A negative count would turn into a huge size_t and makeLinePairs would go on creating
    // labels, hence the floor of 0.
    auto visible = static_cast<size_t>(std::max<int64_t>(row->visibleLineNum(), 0));
    // One pair per shown line: a row whose hidden fields make it shorter than its field list needs
    // no more.
    makeLinePairs(visible);

    // 10 points are left above the first line and 10 below the last.
    double baseHeight = lineHeight * static_cast<double>(visible) + 20;
    double height = baseHeight;
    double x = 10;
    double textWidth = width;
    double y = 10;
    auto picture = imageView();
    // The picture column sets a least height of 70. Two lines of 20 need 60, so the callout
    // becomes 70 high, the picture starts at 5, and the lines start at (70 - 60) / 2 + 10 = 15 to
    // stay centred beside it.
    if (auto first = row->firstImage()) {
        height = std::max(baseHeight, pictureColumn);
        picture->setFrame(Rect(10, (height - pictureSide) / 2, pictureSide, pictureSide));
        picture->setHidden(false);
        picture->setImageWithAttachmentModel(first, nullptr, static_cast<int64_t>(pictureSide), Image(), Image());
        x = 78;
        textWidth = width - pictureColumn;
        if (baseHeight < pictureColumn)
            y = (pictureColumn - baseHeight) / 2 + 10;
    } else {
        picture->setFrame(Rect());
        picture->setHidden(true);
    }

    StyleBook styles;
    size_t line = 0;
    for (size_t index = 0; index < fields.size() && line < m_headerLabels.size(); ++index) {
        const auto& field = fields[index];
        if (field->isHidden())
            continue;
        auto& header = m_headerLabels[line];
        auto& value = m_valueLabels[line];
        m_fieldIndexOfLine[line] = static_cast<int64_t>(index);
        header->setHidden(false);
        value->setHidden(false);
        header->setText(plainText(field->header()));

        Color color = valueColorOf(field->fontColor());
        Font font = Font::systemFontOfSize(13);
        if (field->isHighlight()) {
            // The bold italic face is asked for by name and may not be there; plain bold takes its
            // place then.
            font = field->italic() ? Font::fontWithName("Helvetica-BoldOblique", 13).value_or(Font::boldSystemFontOfSize(13)) : Font::boldSystemFontOfSize(13);
            header->setFont(font);
            header->setTextColor(QXColorMaker::gray171717WithAlpha(1));
        } else {
            font = field->italic() ? Font::italicSystemFontOfSize(13) : Font::systemFontOfSize(13);
            header->setFont(font);
            // Set in both branches because a reused header may still have the dark colour of a
            // highlighted field.
            header->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
        }
        value->setFont(font);
        value->setTextColor(color);
        // The "body" style is set anew for each line before its text is built, so no line takes
        // over the font or colour of the one above.
        styles.setFont("body", font);
        styles.setColor("body", color);

        std::string markup;
        if (field->isPicture().boolValue())
            markup = "共 " + std::to_string(field->attachmentsList().size()) + " 张图片";
        else if (field->isAttachment().boolValue())
            markup = "共 " + std::to_string(field->attachmentsList().size()) + " 份文件";
        else {
            // Escaping comes before the tag is added: a "<" in the value must not be read as
            // markup, while the "<u>" must be.
            markup = StyleBook::escapeMarkup(valueText(*field));
            if (field->fontUnderline()) {
                markup = "<u>" + markup + "</u>";
                styles.setUnderline("u", UnderlineStyle::Single);
            }
        }
        value->setAttributedText(styles.attributedStringFromMarkup(markup));

        header->setFrame(Rect(x, y, textWidth * 0.25, lineHeight));
        // The value ends 10 points before the right edge with or without a picture. On a screen
        // 375 wide the callout is 355: without a picture the value starts at 103.75 and is 241.25
        // wide, with one it starts at 154.25 and is 190.75 wide; both end at 345.
        value->setFrame(Rect(x + textWidth * 0.25 + 5, y, width - x - textWidth * 0.25 - 15, lineHeight));

        std::string key = plainText(field->fieldMap());
        auto mark = m_dataLinkMarks.find(key);
        // Marks are kept by the field's key, so a repeated layout moves the existing mark instead
        // of adding another. Only linked values take touches, which keeps clickedLabel to fields
        // that have somewhere to go.
        if (field->enableDataLink()) {
            value->setUserInteractionEnabled(true);
            if (mark == m_dataLinkMarks.end())
                mark = m_dataLinkMarks.emplace(key, std::make_shared<ImageView>(ImageCatalog::named("icon_portrait_report_dataLink"))).first;
            mark->second->setFrame(Rect(screenWidth - 32, y + (lineHeight - 7) / 2, 7, 7));
            addSubview(mark->second);
        } else {
            value->setUserInteractionEnabled(false);
            if (mark != m_dataLinkMarks.end())
                mark->second->removeFromSuperview();
        }
        y += lineHeight;
        ++line;
    }
    // Pairs left over from a longer row of an earlier layout show nothing.
    for (size_t unused = line; unused < m_headerLabels.size(); ++unused) {
        m_headerLabels[unused]->setHidden(true);
        m_valueLabels[unused]->setHidden(true);
        m_fieldIndexOfLine[unused] = -1;
    }

    // A bit test, not a comparison: type 6 contains 4 and shows the button, type 3 does not. The
    // button takes one more line height below the last line.
    if (m_type & showsLocusButtonBit) {
        auto button = showLocusButton();
        button->setFrame(Rect(10, y, width - 20, lineHeight));
        addSubview(button);
        height += lineHeight;
    } else if (m_showLocusButton)
        m_showLocusButton->removeFromSuperview();
    // The origin goes back to 0,0 on every layout; only the size carries information.
    setFrame(Rect(0, 0, width, height));
}

void QXLocusPaoPaoView::clickedLabel(QXLabel& label)
{
    auto found = std::find_if(m_valueLabels.begin(), m_valueLabels.end(), [&](auto& value) { return value.get() == &label; });
    if (found == m_valueLabels.end())
        return;
    int64_t index = m_fieldIndexOfLine[static_cast<size_t>(found - m_valueLabels.begin())];
    // The delegate is locked once and held for the call, so it cannot go away between the test and
    // its use.
    if (auto delegate = this->delegate(); delegate && index >= 0)
        delegate->paopaoView(*this, index);
}

void QXLocusPaoPaoView::clickedImage()
{
    if (auto delegate = this->delegate())
        delegate->paopaoViewClickedHeadImage(*this);
}

void QXLocusPaoPaoView::showLocusButtonClicked()
{
    auto delegate = this->delegate();
    if (!delegate)
        return;
    // One history at a time: the button takes no touches while the screen handles it.
    auto button = showLocusButton();
    // Touches come back as soon as the delegate's call returns.
    button->setUserInteractionEnabled(false);
    delegate->paopaoViewShowLocus(*this);
    button->setUserInteractionEnabled(true);
}

// The touch list is not read: where on the callout the touch ended makes no difference to the
// report.
void QXLocusPaoPaoView::touchesEnded(const TouchList&)
{

    if (auto delegate = this->delegate())
        delegate->paopaoViewTouchUpInside(*this);
}
