#pragma once

#include "form/ui/cells/QXBaseFormFieldTableViewCell.h"

#include <memory>
#include <string>

class QXImageView;
class QXLabel;
class QXTalkerView;

// The date field (3), in one of two modes that the field's time granularity decides on every
// binding: date only, or date and time. The value column shows the date half with a calendar
// button and, for date and time, the time half with a clock button. The buttons open the input
// panel's date picker or time wheels; a tap on a half opens a text field for typing it. A half not
// chosen yet is written as its token ("yyyy-mm-dd", "hh:mm:ss"), which the field model completes.
class QXFormDateFieldCell : public QXBaseFormFieldTableViewCell {
public:
    static constexpr const char* dateToken = "yyyy-mm-dd";
    static constexpr const char* timeToken = "hh:mm:ss";

    QXFormDateFieldCell(qx::TableViewCellStyle, std::string reuseIdentifier);
    ~QXFormDateFieldCell() override;

    std::string className() const override { return "QXFormDateFieldCell"; }

    void refreshWithFieldModel(const std::shared_ptr<QXFormFieldCellModel>&) override;
    void onLabelClicked(QXLabel& sender);
    void showTalkerViewDate();
    void showTalkerViewTime();
    // "dateLabel" or "timeLabel".
    void showTalkerViewInputForLabel(const std::string& labelName);

    std::shared_ptr<QXLabel> timeLabel();
    // Brings the calendar button to the front on every read, so no label covers it.
    std::shared_ptr<QXImageView> showDateImage();
    std::shared_ptr<QXImageView> showTimeImage();
    bool dateOnly() const { return m_dateOnly; }

    // Whether a granularity names a time ("fulltime", "hourminute", "quarter", "halfhour", "hour").
    static bool hasTimeGranularity(const qx::Value& timeZone);
    // The value a date and a time half make together: "date time", or empty when neither half has
    // been chosen, so that two tokens are never stored.
    static std::string joinHalves(const std::string& date, const std::string& time);

private:
    void ensureTargets();
    std::weak_ptr<QXTalkerView> m_talkerView;
    std::shared_ptr<QXLabel> m_timeLabel;
    std::shared_ptr<QXImageView> m_showDateImage;
    std::shared_ptr<QXImageView> m_showTimeImage;
    bool m_dateOnly { true };
    bool m_targetsSet { false };
};
