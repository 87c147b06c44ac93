/*
 * Shows a date, or a date with a time, in a form row and writes what the user picks or types back
 * to the field model. Each binding decides the mode from the field's granularity, lays out the
 * labels and buttons for it and splits the stored text into its halves. The three methods that
 * open the input panel set it up first, install a callback and then show it. In date and time mode
 * the callbacks rebuild the whole value from the new half and the other label's text, so the
 * labels are working state as well as display.
 */
#include "form/ui/cells/QXFormDateFieldCell.h"

#include "form/model/QXFormFieldCellModel.h"
#include "form/ui/panel/QXTalkerView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXImageView.h"
#include "foundation/QXLabel.h"
#include "platform/base/Date.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"

using namespace qx;

namespace {

// None, null and container values become empty text, so a list or dictionary never reaches a label
// through here. A string is taken as it is, and other values, such as a number, by their
// description.
std::string dateValueText(const Value& value)
{
    if (value.isNoneOrNull() || value.isContainer())
        return {};
    return value.isString() ? value.asString() : value.description();
}

// The blank-separated pieces of a value; runs of blanks count as one.
std::vector<std::string> pieces(const std::string& text)
{
    // With "2024-03-05  08:30:00" (two blanks) the first pass takes 0 to 10, the second starts on
    // the blank at 11, finds it there and adds nothing, and the third takes 12 to the end at 20.
    // Empty text, or text of blanks only, gives no pieces.
    std::vector<std::string> result;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

Color valueColor(const QXFormFieldCellModel& field)
{
    // Orange marks a value changed in the form and the dark tone an unchanged one. The panel
    // callbacks set the same orange themselves, without waiting for the next binding.
    return field.isModify() ? QXColorMaker::orangeFF5E5EWithAlpha(1) : QXColorMaker::gray171717WithAlpha(1);
}

// Empty text gives no date without being parsed, and the picker is then handed no start date.
std::optional<Date> readDate(const std::string& text, const char* format)
{
    if (text.empty())
        return std::nullopt;
    return QXCommonUtil::dateFromString(text, format);
}

} // namespace

QXFormDateFieldCell::QXFormDateFieldCell(TableViewCellStyle style, std::string reuseIdentifier)
    : QXBaseFormFieldTableViewCell(style, std::move(reuseIdentifier))
    , m_talkerView(QXTalkerView::sharedTalkerView())
{
}

QXFormDateFieldCell::~QXFormDateFieldCell() = default;

bool QXFormDateFieldCell::hasTimeGranularity(const Value& timeZone)
{
    // A granularity that is missing or not a string means date only, and asString is read only
    // after the type check.
    if (!QXCommonUtil::checkNotNull(timeZone) || !timeZone.isString())
        return false;
    const std::string& zone = timeZone.asString();
    // The match is exact, so a name outside this list, or one in another case, leaves the field in
    // date-only mode.
    return zone == "fulltime" || zone == "hourminute" || zone == "quarter" || zone == "halfhour" || zone == "hour";
}

std::string QXFormDateFieldCell::joinHalves(const std::string& date, const std::string& time)
{
    // An empty half and a half still showing its token count alike as not chosen, so label text
    // can be passed in unfiltered.
    bool noDate = date.empty() || date == dateToken;
    bool noTime = time.empty() || time == timeToken;
    if (noDate && noTime)
        return {};
    // A single chosen half keeps its place beside the other's token: "2024-03-05" with an empty
    // time gives "2024-03-05 hh:mm:ss", and "yyyy-mm-dd" with "08:30:00" gives "yyyy-mm-dd
    // 08:30:00". The blank between them is what the next binding splits on.
    return (noDate ? std::string(dateToken) : date) + " " + (noTime ? std::string(timeToken) : time);
}

void QXFormDateFieldCell::ensureTargets()
{
    // Every binding comes through here, and the flag keeps the tap actions and the calendar button
    // from being registered and added again.
    if (m_targetsSet)
        return;
    m_targetsSet = true;
    valueLabel()->addActionForTouchUpInside(qx::weakCallback(this, &QXFormDateFieldCell::onLabelClicked));
    timeLabel()->addActionForTouchUpInside(qx::weakCallback(this, &QXFormDateFieldCell::onLabelClicked));
    // The calendar button belongs to both modes, so it is added once and later only moved. The
    // time label and the clock are added and removed by each binding.
    contentView()->addSubview(showDateImage());
}

std::shared_ptr<QXLabel> QXFormDateFieldCell::timeLabel()
{
    if (!m_timeLabel) {
        m_timeLabel = std::make_shared<QXLabel>();
        m_timeLabel->setBackgroundColor(Color::clearColor());
        m_timeLabel->setFont(Font::systemFontOfSize(13));
    }
    return m_timeLabel;
}

std::shared_ptr<QXImageView> QXFormDateFieldCell::showDateImage()
{
    if (!m_showDateImage) {
        m_showDateImage = std::make_shared<QXImageView>(Rect(0, 0, 50, 50));
        m_showDateImage->setImage(ImageCatalog::named("icon_calender"));
        m_showDateImage->setContentMode(ContentMode::Center);
        m_showDateImage->addActionForTouchUpInside(qx::weakLambda(this, [](QXFormDateFieldCell& self, QXImageView&) {
            self.showTalkerViewDate();
        }));
    }
    // The first call comes from ensureTargets, before the button has a superview, so there is
    // nothing to reorder yet.
    if (m_showDateImage->superview())
        m_showDateImage->superview()->bringSubviewToFront(m_showDateImage.get());
    return m_showDateImage;
}

std::shared_ptr<QXImageView> QXFormDateFieldCell::showTimeImage()
{
    if (!m_showTimeImage) {
        m_showTimeImage = std::make_shared<QXImageView>(Rect(0, 0, 50, 50));
        m_showTimeImage->setImage(ImageCatalog::named("icon_clock"));
        m_showTimeImage->setContentMode(ContentMode::Center);
        m_showTimeImage->addActionForTouchUpInside(qx::weakLambda(this, [](QXFormDateFieldCell& self, QXImageView&) {
            self.showTalkerViewTime();
        }));
    }
    return m_showTimeImage;
}

void QXFormDateFieldCell::refreshWithFieldModel(const std::shared_ptr<QXFormFieldCellModel>& field)
{
    QXBaseFormFieldTableViewCell::refreshWithFieldModel(field);
    ensureTargets();
    auto dateLabel = valueLabel();
    auto time = timeLabel();
    // A reused cell still holds the previous field's time. Clearing it before the null check
    // empties it even when no field is bound, and joinHalves reads the empty text as a time not
    // chosen.
    time->setText({});
    if (!field)
        return;
    double width = screenWidth();
    double height = field->height();
    // The mode must be settled before the layout and text below, which both branch on it. The
    // panel methods read the same flag later.
    m_dateOnly = !hasTimeGranularity(field->timeZone());
    if (m_dateOnly) {
        // The cell may have shown a date and time field before, so both time views are taken out
        // of the row.
        time->removeFromSuperview();
        showTimeImage()->removeFromSuperview();
        // On a screen 360 wide the label starts at 115 and is 180 wide, ending at 295, before the
        // calendar button at 312. The max calls keep a narrow screen or a low row from producing
        // negative sizes.
        double x = width / 4 + 25;
        dateLabel->setFrame(Rect(x, 8, std::max(0.0, width - 65 - x), std::max(0.0, height - 16)));
        showDateImage()->setFrame(Rect(width - 48, (height - 50) / 2, 50, 50));
    } else {
        double x = width / 4 + 25;
        // On a screen 360 wide each half is based on 95: the date label runs from 115 to 210, the
        // calendar button from 200 to 250, the time label from 245 to 325, and the clock starts at
        // 312.
        double dateWidth = (width - width / 4 - 90) / 2 + 5;
        dateLabel->setFrame(Rect(x, 8, dateWidth, std::max(0.0, height - 16)));
        showDateImage()->setFrame(Rect(dateLabel->frame().maxX() - 10, (height - 50) / 2, 50, 50));
        time->setFrame(Rect(dateLabel->frame().maxX() + 35, 8, std::max(0.0, dateWidth - 15), dateLabel->frame().height()));
        contentView()->addSubview(time);
        auto clock = showTimeImage();
        clock->setFrame(Rect(width - 48, (height - 50) / 2, 50, 50));
        contentView()->addSubview(clock);
    }
    // Called for its side effect: the time label added just above overlaps the calendar button's
    // right edge, and this brings the button back to the front so that it keeps its taps.
    showDateImage();

    std::string value = QXCommonUtil::checkNotNull(field->value()) ? dateValueText(field->value()) : std::string();
    auto parts = pieces(value);
    // Presence is judged by the pieces and not by the text, so a value of blanks only is treated
    // like an empty one.
    bool present = !parts.empty();
    if (m_dateOnly) {
        if (present) {
            // Only the first piece is shown, so a stored "2024-03-05 08:30:00" appears as
            // "2024-03-05" in this mode.
            dateLabel->setText(parts.front());
            dateLabel->setTextColor(valueColor(*field));
        } else if (field->isEnable()) {
            // The field's own hint wins, and the fixed format text stands in when it has none.
            // Like the tokens, the hint is grey to set it apart from a value.
            dateLabel->setText(QXCommonUtil::checkNotNull(field->emptyText()) ? dateValueText(field->emptyText()) : std::string("格式：yyyy-mm-dd"));
            dateLabel->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
        }
    } else if (present) {
        dateLabel->setText(parts.front());
        dateLabel->setTextColor(valueColor(*field));
        if (parts.size() > 1) {
            time->setText(parts.back());
            time->setTextColor(valueColor(*field));
        } else {
            // A value of one piece is a date without its time: the time half is still to choose.
            time->setText(timeToken);
            time->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
        }
    } else if (field->isEnable()) {
        dateLabel->setText(dateToken);
        dateLabel->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
        time->setText(timeToken);
        time->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
    }
    // This must stay last, because the branches above have already coloured a present value by its
    // modified state, and a disabled field shows grey whatever that state is.
    if (!field->isEnable()) {
        dateLabel->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
        time->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
    }
}

void QXFormDateFieldCell::onLabelClicked(QXLabel& sender)
{
    auto field = fieldModel();
    if (!field || !field->isEnable())
        return;
    // The two labels share one action, and the sender's identity tells which half was tapped.
    if (&sender == valueLabel().get())
        showTalkerViewInputForLabel("dateLabel");
    else if (&sender == timeLabel().get())
        showTalkerViewInputForLabel("timeLabel");
}

void QXFormDateFieldCell::showTalkerViewDate()
{
    auto field = fieldModel();
    auto panel = m_talkerView.lock();
    // A busy panel refuses to show; the cell leaves its settings alone and does not edit.
    if (!field || !panel || !field->isEnable() || panel->isBusy())
        return;
    panel->setTalkerType(talkerTypeDate);
    // The picker opens on the date now in the label, which includes a date chosen since the last
    // binding.
    panel->setDatePickerStartDate(readDate(valueLabel()->text(), "yyyy-MM-dd"));
    auto weakSelf = qx::weakFrom(this);
    std::weak_ptr<QXLabel> weakTime = timeLabel();
    bool dateOnly = m_dateOnly;
    // Both pointers may arrive null. Without the cell nothing is written, while a missing time
    // label merely counts as a time not chosen.
    panel->setDatePickerSelectedBlock(qx::weakOrNull(weakSelf, weakTime, [dateOnly](const std::shared_ptr<QXFormDateFieldCell>& self, const std::shared_ptr<QXLabel>& time, const std::string& picked) {
        if (!self)
            return;
        auto field = self->fieldModel();
        if (!field)
            return;
        auto label = self->valueLabel();
        // Picking the date already shown writes nothing, so the field's value and the label's
        // colour stay as they were.
        if (picked == label->text())
            return;
        if (dateOnly) {
            field->setValue(Value(picked));
        } else {
            // The time half comes from its label, so picking a date first stores "2024-03-05
            // hh:mm:ss" and a later time pick replaces the token.
            field->setValue(Value(joinHalves(picked, time ? time->text() : std::string())));
        }
        label->setText(picked);
        label->setTextColor(QXColorMaker::orangeFF5E5EWithAlpha(1));
    }));
    // Editing is marked only once all the checks have passed and the panel is set up, so a refused
    // tap leaves the cell's state untouched.
    setIsEditing(true);
    panel->showTalkerView();
}

void QXFormDateFieldCell::showTalkerViewTime()
{
    auto field = fieldModel();
    auto panel = m_talkerView.lock();
    // A busy panel refuses to show; the cell leaves its settings alone and does not edit.
    if (!field || !panel || !field->isEnable() || panel->isBusy())
        return;
    panel->setTalkerType(talkerTypeTime);
    // The granularity text, such as "hour" or "quarter", must reach the panel before it is shown.
    panel->setTimeZone(dateValueText(field->timeZone()));
    panel->setDatePickerStartDate(readDate(timeLabel()->text(), "HH:mm:ss"));
    auto weakSelf = qx::weakFrom(this);
    std::weak_ptr<QXLabel> weakTime = timeLabel();
    panel->setDatePickerSelectedBlock(qx::weakLambda(weakSelf, weakTime, [](QXFormDateFieldCell& self, QXLabel& time, const std::string& picked) {
        auto field = self.fieldModel();
        if (!field)
            return;
        if (picked == time.text())
            return;
        // The counterpart of the date picker's write: the date half is read from its label, and a
        // label still showing the token keeps "yyyy-mm-dd" in front of the picked time.
        field->setValue(Value(joinHalves(self.valueLabel()->text(), picked)));
        time.setText(picked);
        time.setTextColor(QXColorMaker::orangeFF5E5EWithAlpha(1));
    }));
    setIsEditing(true);
    panel->showTalkerView();
}

void QXFormDateFieldCell::showTalkerViewInputForLabel(const std::string& labelName)
{
    auto field = fieldModel();
    auto panel = m_talkerView.lock();
    // A busy panel refuses to show; the cell leaves its settings alone and does not edit.
    if (!field || !panel || !field->isEnable() || panel->isBusy())
        return;
    bool isTime = labelName == "timeLabel";
    // The time half does not exist in date-only mode, so a request for it ends before any panel
    // setting is changed.
    if (isTime && m_dateOnly)
        return;
    panel->setTalkerType(talkerTypeTextField);
    panel->setKeyBoardType(KeyboardType::NumbersAndPunctuation);
    // Only a positive length is passed on as a limit; a missing one or 0 is not.
    if (!field->dataLength().isNoneOrNull() && field->dataLength().intValue() > 0)
        panel->setInputLength(field->dataLength().intValue());

    std::string start;
    if (isTime) {
        // A token is a prompt and not input, so the text field opens empty instead of making the
        // user delete it.
        start = timeLabel()->text();
        if (start == timeToken)
            start.clear();
    } else if (m_dateOnly) {
        // The label cannot serve as the source here, since it may be showing the field's hint
        // text. The stored value is read instead.
        start = QXCommonUtil::checkNotNull(field->value()) ? dateValueText(field->value()) : std::string();
    } else {
        start = valueLabel()->text();
        if (start == dateToken)
            start.clear();
    }
    panel->setInputedString(start);
    panel->setPlaceholder(isTime ? "输入格式: hh:mm:ss" : "输入格式: yyyy-mm-dd");

    auto weakSelf = qx::weakFrom(this);
    std::weak_ptr<QXLabel> weakTime = timeLabel();
    bool dateOnly = m_dateOnly;
    panel->setInputDoneBlock(qx::weakLambda(weakSelf, weakTime, [dateOnly, isTime](QXFormDateFieldCell& self, QXLabel& time, const std::string& typed) {
        auto field = self.fieldModel();
        if (!field)
            return;
        auto date = self.valueLabel();
        auto grey = QXColorMaker::grayA3A3A3WithAlpha(1);
        auto orange = QXColorMaker::orangeFF5E5EWithAlpha(1);
        if (isTime) {
            // Clearing the text takes the choice back: the label returns to its grey token, which
            // joinHalves recognises.
            if (typed.empty()) {
                time.setText(timeToken);
                time.setTextColor(grey);
            } else {
                time.setText(typed);
                time.setTextColor(orange);
            }
            // The typed text is passed and not the label's. With the date "2024-03-05" an empty
            // entry stores "2024-03-05 hh:mm:ss"; if the date is unchosen too, the stored value is
            // empty.
            field->setValue(Value(joinHalves(date->text(), typed)));
            return;
        }
        if (dateOnly) {
            if (typed.empty()) {
                date->setText(QXCommonUtil::checkNotNull(field->emptyText()) ? dateValueText(field->emptyText()) : std::string("格式：yyyy-mm-dd"));
                date->setTextColor(grey);
            } else {
                date->setText(typed);
                date->setTextColor(orange);
            }
            // A date-only value is stored alone, without joinHalves, so no time token gets into it
            // and an empty entry stores an empty string.
            field->setValue(Value(typed));
            return;
        }
        if (typed.empty()) {
            date->setText(dateToken);
            date->setTextColor(grey);
        } else {
            date->setText(typed);
            date->setTextColor(orange);
        }
        field->setValue(Value(joinHalves(typed, time.text())));
    }));
    setIsEditing(true);
    panel->showTalkerView();
}
