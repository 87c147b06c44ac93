/*
 * Lays out the common parts of a form row: caption on the left, value on the right, a red star and
 * a red error frame where the field asks for them. The subviews are made on first use, and
 * refreshWithFieldModel places them again for each field the cell is given. The cell also listens
 * for the input panel: while it is being edited it scrolls its table so that the panel does not
 * cover it, and scrolls back when the panel leaves. Both handlers share m_isEditing and
 * m_oldOffset.
 */
#include "form/ui/cells/QXBaseFormFieldTableViewCell.h"

#include "form/model/QXFormFieldCellModel.h"
#include "form/ui/QXFormScreenNotifications.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXLabel.h"
#include "platform/gfx/Font.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include <cmath>

using namespace qx;

namespace {

// The table keeps pace with the panel's own slide.
constexpr double scrollDuration = 0.2;

}

QXBaseFormFieldTableViewCell::QXBaseFormFieldTableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier))
{
    setBackgroundColor(Color::clearColor());
    setSelectionStyle(TableViewCellSelectionStyle::None);
    // A hidden field gets a frame of height 0 while its labels keep their full size, so clipping
    // is what makes them disappear.
    setClipsToBounds(true);
    setBorderWidth(0.25);
    setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(0.4));
    auto& center = NotificationCenter::defaultCenter();
    // Both callbacks capture this directly, so the subscriptions must not outlive the cell.
    m_showObserver = center.subscribe(QXFormScreenNotifications::talkerViewDidShow, [this](const Notification& note) { onTalkerViewShow(note); });
    m_hideObserver = center.subscribe(QXFormScreenNotifications::talkerViewDidHide, [this](const Notification&) { onTalkerViewHide(); });
}

QXBaseFormFieldTableViewCell::~QXBaseFormFieldTableViewCell()
{
}

double QXBaseFormFieldTableViewCell::screenWidth()
{
    return Screen::mainScreen().bounds().width();
}

void QXBaseFormFieldTableViewCell::ensureColumns()
{
    // Called for their side effect: each getter makes its label and adds it to the content view.
    captionLabel();
    valueLabel();
}

std::shared_ptr<Label> QXBaseFormFieldTableViewCell::captionLabel()
{
    if (!m_captionLabel) {
        m_captionLabel = std::make_shared<Label>();
        m_captionLabel->setFont(Font::systemFontOfSize(13));
        m_captionLabel->setTextAlignment(TextAlignment::Right);
        m_captionLabel->setNumberOfLines(0);
        m_captionLabel->setBackgroundColor(Color::clearColor());
        contentView()->addSubview(m_captionLabel);
    }
    return m_captionLabel;
}

std::shared_ptr<QXLabel> QXBaseFormFieldTableViewCell::valueLabel()
{
    if (!m_valueLabel) {
        m_valueLabel = std::make_shared<QXLabel>();
        m_valueLabel->setFont(Font::systemFontOfSize(13));
        m_valueLabel->setNumberOfLines(0);
        m_valueLabel->setVerticalAlignment(QXVerticalAlignmentMiddle);
        m_valueLabel->setBackgroundColor(Color::clearColor());
        contentView()->addSubview(m_valueLabel);
    }
    return m_valueLabel;
}

// Unlike the two column labels, the star is not added to a parent here; refreshWithFieldModel does
// that per field.
std::shared_ptr<Label> QXBaseFormFieldTableViewCell::nullLabel()
{
    if (!m_nullLabel) {
        m_nullLabel = std::make_shared<Label>();
        m_nullLabel->setText("*");
        m_nullLabel->setTextColor(QXColorMaker::redFF3B30WithAlpha(1));
        m_nullLabel->setFont(Font::systemFontOfSize(13));
        m_nullLabel->setTextAlignment(TextAlignment::Right);
    }
    return m_nullLabel;
}

std::shared_ptr<View> QXBaseFormFieldTableViewCell::errorBackgroundView()
{
    if (!m_errorBackgroundView) {
        m_errorBackgroundView = std::make_shared<View>();
        m_errorBackgroundView->setBackgroundColor(Color::clearColor());
        m_errorBackgroundView->setClipsToBounds(true);
        m_errorBackgroundView->setBorderWidth(0.5);
        m_errorBackgroundView->setBorderColor(QXColorMaker::redFF3B30WithAlpha(1));
        // The frame covers the whole row, so it must not take touches meant for the row.
        m_errorBackgroundView->setUserInteractionEnabled(false);
    }
    return m_errorBackgroundView;
}

// A null field is stored, but the cell then keeps its previous frame and contents.
void QXBaseFormFieldTableViewCell::refreshWithFieldModel(const std::shared_ptr<QXFormFieldCellModel>& field)
{
    m_fieldModel = field;
    double width = screenWidth();
    if (!field)
        return;
    double height = field->height();
    setFrame(Rect(0, 0, width, field->isHidde() ? 0 : height));

    auto mark = nullLabel();
    // The cell may have shown a required field before, so the star is taken off first and put back
    // only if Nullable is present and false.
    mark->removeFromSuperview();
    if (QXCommonUtil::checkNotNull(field->Nullable()) && !field->Nullable().boolValue()) {
        mark->setFrame(Rect(0, 10, 10, std::max(0.0, height - 20)));
        contentView()->addSubview(mark);
    }

    auto error = errorBackgroundView();
    error->removeFromSuperview();
    if (field->errorValue()) {
        error->setFrame(Rect(0, 0, width, height));
        // Index 0 keeps the frame behind the labels.
        contentView()->insertSubviewAt(error, 0);
    }

    auto caption = captionLabel();
    caption->setTextColor(field->isEnable() ? QXColorMaker::green008756WithAlpha(1) : QXColorMaker::gray999999WithAlpha(1));
    double captionHeight = field->captionHeight();
    // A caption as tall as the row loses 20 (60 gives 40); a shorter one loses 25 (60 in a row of
    // 100 gives 35).
    double captionLabelHeight = std::abs(captionHeight - height) < 0.1 ? captionHeight - 20 : captionHeight - 25;
    caption->setFrame(Rect(10, 10, width / 4, std::max(0.0, captionLabelHeight)));
    caption->setText(field->realCaption().isNoneOrNull() ? std::string() : field->realCaption().description());

    auto value = valueLabel();
    // At width 320 the caption spans 10 to 90 and the value 105 to 310, leaving a margin of 10.
    value->setFrame(Rect(width / 4 + 25, 10, width * 3 / 4 - 35, std::max(0.0, height - 20)));
    value->setText({});
    if (value->superview())
        value->superview()->bringSubviewToFront(value.get());
}

void QXBaseFormFieldTableViewCell::onTalkerViewShow(const Notification& note)
{
    // Every cell of this kind hears the notification; only the one being edited may move the
    // table.
    if (!m_isEditing)
        return;
    auto table = m_formTableView.lock();
    auto* window = this->window();
    if (!table || !window)
        return;
    double panelTop = note.value.doubleValue();
    Rect inWindow = convertRectTo(bounds(), window);
    double covered = inWindow.maxY() - panelTop;
    if (covered > 0) {
        // Only the first cover is kept, as the amount onTalkerViewHide takes back.
        if (std::abs(m_oldOffset) < 0.1)
            m_oldOffset = covered;
        table->setContentOffset(Point(table->contentOffset().x, table->contentOffset().y + covered), scrollDuration);
    } else if (m_oldOffset > 1) {
        // The panel got lower after an earlier scroll: covered is negative here, so a cell bottom
        // at 400 and a panel top at 430 move the table back by 30.
        table->setContentOffset(Point(table->contentOffset().x, table->contentOffset().y + covered), scrollDuration);
    }
}

void QXBaseFormFieldTableViewCell::onTalkerViewHide()
{
    if (!m_isEditing)
        return;
    // Cleared before the table check, so the editing state ends even when the table is gone.
    m_isEditing = false;
    auto table = m_formTableView.lock();
    if (!table) {
        m_oldOffset = 0;
        return;
    }
    table->setContentOffset(Point(table->contentOffset().x, table->contentOffset().y - m_oldOffset), scrollDuration);
    // The offset to undo is spent once the scroll back has ended.
    RunLoop::main().postAfter(scrollDuration, qx::weakLambda(this, [](QXBaseFormFieldTableViewCell& self) { self.m_oldOffset = 0; }));
}
