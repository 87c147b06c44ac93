/*
 * Fills and lays out the card of one sub-form line and reacts to taps on it. setFrame has to come
 * first, because it stores the widths from which showLine computes the rows. Binding a line asks
 * for its files and lays the card out at once; a second layout follows if the files arrive while
 * the same line is shown. Cards are rebound to other lines, so late answers are checked: m_binding
 * guards the text picture, the weak line pointers guard the files.
 */
#include "form/ui/subform/QXSubFormContentView.h"

#include "attachments/QXAttachmentsModel.h"
#include "attachments/QXImageBrowseViewController.h"
#include "attachments/UIImageViewAttachmentCache.h"
#include "form/model/QXControlType.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXSubFormCellModel.h"
#include "form/ui/subform/QXSubFormDataViewController.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXImageView.h"
#include "net/QXDataService.h"
#include "net/QXOutcome.h"
#include "net/QXSessionState.h"
#include "platform/gfx/Font.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

#include <cmath>

using namespace qx;

namespace {

std::string contentText(const Value& value)
{
    if (value.isNoneOrNull())
        return {};
    return value.isString() ? value.stringValue() : value.description();
}

std::shared_ptr<Label> makeLabel(const Color& color)
{
    auto label = std::make_shared<Label>();
    label->setBackgroundColor(Color::clearColor());
    label->setFont(Font::systemFontOfSize(12));
    label->setTextColor(color);
    label->setAlpha(1);
    return label;
}

} // namespace

QXSubFormContentView::QXSubFormContentView()
{
    setBackgroundColor(Color::whiteColor());
    setClipsToBounds(true);
    setCornerRadius(5);
}

QXSubFormContentView::~QXSubFormContentView() = default;

std::shared_ptr<QXImageView> QXSubFormContentView::imageView()
{
    if (!m_imageView) {
        m_imageView = std::make_shared<QXImageView>();
        m_imageView->setBackgroundColor(Color::clearColor());
        m_imageView->setClipsToBounds(true);
        // The card owns the image view and the image view owns this action, so a strong reference
        // to the card here would keep both alive for good.
        m_imageView->addActionForTouchUpInside(qx::weakLambda(this, [](QXSubFormContentView& self, QXImageView&) { self.browseImages(); }));
        addSubview(m_imageView);
    }
    return m_imageView;
}

void QXSubFormContentView::setFrame(const Rect& frame)
{
    View::setFrame(frame);
    // showLine reads these widths, so a new frame moves the rows at the next binding, not here. A
    // width of 310 gives a caption column of 93.
    m_captionWidth = frame.width() * 0.3;
    m_wholeWidth = frame.width();
}

void QXSubFormContentView::setSubFormModel(const std::shared_ptr<QXSubFormCellModel>& line)
{
    m_subFormModel = line;
    // Raised even for a null line, so that a text picture still on its way for the former line is
    // dropped.
    ++m_binding;
    if (!line)
        return;
    // Asked first: files that answer at once are shown by this binding.
    askForFiles(line);
    showLine(*line);
}

// The caller has ruled out a null line, so an empty or expired m_awaitedLine cannot compare equal
// to it. The weak pointers let the card and the line go away while the files are loading.
void QXSubFormContentView::askForFiles(const std::shared_ptr<QXSubFormCellModel>& line)
{
    // A card bound again to the line it waits for (every reload of the form binds its cards) adds no
    // second waiter.
    if (m_awaitedLine.lock() == line)
        return;
    std::weak_ptr<QXSubFormCellModel> weakLine = line;
    bool asked = line->loadFileColumns(qx::weakOrNull(this, weakLine, [](const std::shared_ptr<QXSubFormContentView>& self, const std::shared_ptr<QXSubFormCellModel>& line, const QXOutcome& outcome) {
        if (!self)
            return;
        // The card may be waiting for another line by now; an answer for the former one must not
        // clear that wait.
        if (self->m_awaitedLine.lock() == line)
            self->m_awaitedLine.reset();
        // The card shows the files once they have come, if it still shows their line. After a
        // failure it keeps what it shows; the next binding asks again.
        if (line && outcome.success() && self->subFormModel() == line) {
            // A text picture asked for by the previous layout may still be on its way; the new
            // number keeps it from covering the real picture that came with the files.
            ++self->m_binding;
            self->showLine(*line);
        }
    }));
    m_awaitedLine = asked ? weakLine : std::weak_ptr<QXSubFormCellModel>();
}

void QXSubFormContentView::showLine(QXSubFormCellModel& lineModel)
{
    auto line = &lineModel;
    double lh = line->lineHeight();
    auto n = static_cast<double>(line->visibleLineNum());
    double H = line->height();

    auto picture = imageView();
    // With lh 20 the side is 62 and the radius 31, which makes the picture a circle.
    double side = 3 * lh + 2;
    picture->setFrame(Rect(12, 12.5, side, side));
    picture->setCornerRadius(side / 2);
    const auto& expressions = line->expressions();
    if (QXCommonUtil::checkNotNull(line->firstImage()) && line->firstImage().isDictionary()) {
        picture->setUserInteractionEnabled(true);
        auto attachment = std::make_shared<QXAttachmentsModel>();
        attachment->initWithDicData(line->firstImage());
        setImageWithAttachmentModel(picture->imageView(), attachment, nullptr, static_cast<int64_t>(std::ceil(side)), Image(), Image());
    } else {
        // Without a real picture there is nothing to browse. The image is emptied at once because
        // a reused card would otherwise show the former line's picture until the answer comes.
        picture->setUserInteractionEnabled(false);
        picture->setImage(Image());
        Value text;
        if (!expressions.empty()) {
            // The first summary field counts here even if it is hidden from the rows. A value that
            // is not a string, such as a number, gives way to the field's caption.
            const Value& first = expressions.front()->value();
            text = first.isString() && QXCommonUtil::checkNotNull(first) ? first : expressions.front()->caption();
        }
        uint64_t binding = m_binding;
        QXDataService::getImageWithText(text, line->Id(), Size(side, side), 0, qx::weakLambda(this, [binding](QXSubFormContentView& self, const Image& image, const QXOutcome&) {
            if (self.m_binding == binding)
                self.imageView()->setImage(image);
        }));
    }

    // The former line may have had more rows or other hidden fields, so every label leaves the
    // card before the needed ones are added again.
    for (auto& label : m_captionLabelsArray)
        label->removeFromSuperview();
    for (auto& label : m_valueLabelsArray)
        label->removeFromSuperview();
    // Both arrays grow together and never shrink, so one size test covers them both.
    while (m_captionLabelsArray.size() < expressions.size()) {
        m_captionLabelsArray.push_back(makeLabel(QXColorMaker::gray999999WithAlpha(1)));
        m_valueLabelsArray.push_back(makeLabel(QXColorMaker::gray171717WithAlpha(1)));
    }

    // Up to three rows are centred in the card: H 80, lh 20 and n 2 give (80 - 41 - 0.5) / 2 =
    // 19.25.
    double top = n > 3 ? 10 : (H - (lh + 0.5) * n - 0.5) / 2;
    // i picks the field and its label pair, k counts the rows placed so far; a hidden field
    // advances i alone and so leaves no gap.
    size_t k = 0;
    for (size_t i = 0; i < expressions.size(); ++i) {
        auto& field = expressions[i];
        if (field->isHidde())
            continue;
        auto& caption = m_captionLabelsArray[i];
        auto& value = m_valueLabelsArray[i];
        addSubview(caption);
        addSubview(value);
        caption->setText(contentText(field->realCaption()));
        switch (field->controlType().value_or(QXControlTypeText)) {
        case QXControlTypePictures:
            value->setText("共 " + std::to_string(field->value().isArray() ? field->value().count() : 0) + " 张图片");
            // Each branch sets the colour, because a reused label may still carry the one of
            // another line's value.
            value->setTextColor(QXColorMaker::gray171717WithAlpha(1));
            break;
        case QXControlTypeAttachments:
            value->setText("共 " + std::to_string(field->value().isArray() ? field->value().count() : 0) + " 个文件");
            value->setTextColor(QXColorMaker::gray171717WithAlpha(1));
            break;
        default:
            if (QXCommonUtil::checkNotNull(field->value())) {
                value->setText(contentText(field->value()));
                value->setTextColor(field->isModify() ? QXColorMaker::orangeFF5E5EWithAlpha(1) : QXColorMaker::gray171717WithAlpha(1));
            } else {
                value->setText("未填写");
                value->setTextColor(QXColorMaker::gray999999WithAlpha(1));
            }
        }
        if (k < 3) {
            // On a card 310 wide with a caption column of 93, the caption runs from 120 to 177 and
            // the value from 192 to 298, which leaves 12 at the edge.
            double o = (m_wholeWidth - m_captionWidth - 27) * 0.3;
            caption->setFrame(Rect(m_captionWidth + 27, top, o, lh));
            value->setFrame(Rect(o + m_captionWidth + 42, top, m_wholeWidth - m_captionWidth - o - 54, lh));
        } else {
            // The extra 10 brings the fourth row clear of the picture: with lh 20 it lands at
            // 81.5, while the picture ends at 74.5.
            if (k == 3)
                top += 10;
            caption->setFrame(Rect(12, top, m_captionWidth, lh));
            value->setFrame(Rect(m_captionWidth + 27, top, m_wholeWidth - m_captionWidth - 39, lh));
        }
        top += lh + 0.5;
        ++k;
    }
}

void QXSubFormContentView::touchesEnded(const TouchList&)
{
    auto line = subFormModel();
    auto current = QXSessionState::shared().currentViewController();
    if (!line || !current)
        return;
    auto screen = std::make_shared<QXSubFormDataViewController>();
    // Set before presenting, because the screen takes a missing line for a request to make a new
    // one.
    screen->setSubFormCellModel(line);
    screen->setFatherFieldModel(fatherFieldModel());
    current->presentViewController(screen, true);
}

void QXSubFormContentView::browseImages()
{
    auto line = subFormModel();
    auto current = QXSessionState::shared().currentViewController();
    if (!line || !current || !QXCommonUtil::checkNotNull(line->firstImage()))
        return;
    auto browser = std::make_shared<QXImageBrowseViewController>();
    browser->setDataSourceArray(line->allImages());
    // The browser shows the pictures as the records of their picture columns, in the order of
    // allImages: each counts its field's pictures in the caption, opens the field's image list
    // and, in an editable column, deletes from it, as the form's own picture cell does.
    std::vector<std::shared_ptr<QXAttachmentsModel>> records;
    for (auto& field : line->fieldsArray()) {
        if (field->controlType() == QXControlTypePictures)
            records.insert(records.end(), field->attachmentRecords().begin(), field->attachmentRecords().end());
    }
    browser->setAttachments(std::move(records));
    browser->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    current->presentViewController(browser, true);
}
