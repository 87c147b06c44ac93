/*
 * Reads display texts out of one history record that it keeps as a dictionary. The getters look
 * their field up on each call, and the time label builds on the parsed weekday and the raw time
 * text.
 */
#include "workflow/QXWFRunHistoryEntry.h"

#include "foundation/QXCommonUtil.h"
#include "platform/base/Date.h"
#include "platform/base/Regex.h"

#include <array>

using qx::Value;

namespace {

std::string textOf(const Value& value)
{
    return QXCommonUtil::checkNotNull(value) ? value.stringValue() : std::string();
}

}

// Anything but a dictionary is replaced by an empty one, so the getters always have a dictionary
// to look in.
QXWFRunHistoryEntry::QXWFRunHistoryEntry(Value entry)
    : m_entry(entry.isDictionary() ? std::move(entry) : Value::dictionary())
{
}

std::string QXWFRunHistoryEntry::nodeId() const
{
    return textOf(m_entry.get("NodeId"));
}

std::string QXWFRunHistoryEntry::nodeName() const
{
    // The match is lazy, so each group goes by itself: "a{b}c{d}" becomes "ac", where a greedy
    // match would leave "a".
    static const qx::Regex braces("\\{(.*?)\\}");
    return braces.replaceAll(textOf(m_entry.get("NodeName")), "");
}

std::string QXWFRunHistoryEntry::actorName() const
{
    return textOf(m_entry.get("ActorName"));
}

std::string QXWFRunHistoryEntry::actionMemo() const
{
    return textOf(m_entry.get("ActionMemo"));
}

int64_t QXWFRunHistoryEntry::actionResult() const
{
    return m_entry.get("ActionResult").integerValue();
}

std::optional<WorkflowActionCode> QXWFRunHistoryEntry::actionCode() const
{
    const qx::Value& result = m_entry.get("ActionResult");
    // Checked before the conversion because 0 is a real code, SplitApproval, and an absent result
    // must not pass for it.
    if (!result.isNumber() && !result.isString())
        return std::nullopt;
    return workflowActionCodeFromNumber(result.integerValue());
}

std::string QXWFRunHistoryEntry::actionTime() const
{
    return textOf(m_entry.get("ActionTime"));
}

std::optional<std::string> QXWFRunHistoryEntry::weekdayName() const
{
    static constexpr std::array<const char*, 7> names { "日", "一", "二", "三", "四", "五", "六" };
    auto date = qx::Date::parse(actionTime(), "yyyy/MM/dd HH:mm:ss");
    if (!date)
        return std::nullopt;
    int weekday = date->components().weekday;
    if (weekday < 1 || weekday > 7)
        return std::nullopt;
    // Weekdays count from 1 for Sunday, so 1 reads index 0, "日", and 7 reads index 6, "六".
    return names[static_cast<size_t>(weekday - 1)];
}

std::string QXWFRunHistoryEntry::timeLabelText() const
{
    std::string time;
    for (char c : actionTime())
        time += c == ' ' ? '\n' : c == '/' ? '-' : c;
    auto weekday = weekdayName();
    return weekday ? "星期" + *weekday + "\n" + time : time;
}
