#include "form/model/QXLostSaveLookup.h"

#include "form/expression/FormulaCalendar.h"
#include "foundation/QXCommonUtil.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXServerNotices.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/base/Date.h"
#include "platform/runtime/Clock.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

using qx::Value;

namespace {

using Finding = QXLostSaveLookup::Finding;
using Match = QXLostSaveLookup::Match;

std::string lookupText(const Value& value)
{
    return value.isNoneOrNull() ? std::string() : value.stringValue();
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// A number as written, with the places it is written to (negative for a number written in tens or
// more, "1.2E3").
struct WrittenNumber {
    double value;
    int places;
};

std::optional<WrittenNumber> readNumberText(std::string_view text)
{
    text = trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    // Groups of thousands ("1,234.50") are read as the number they group.
    std::string digits;
    for (char c : text) {
        if (c != ',')
            digits += c;
    }
    if (digits.empty() || digits.front() == ',' || !(std::isdigit(static_cast<unsigned char>(digits.front())) || digits.front() == '-' || digits.front() == '.'))
        return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value))
        return std::nullopt;
    int places = 0;
    auto point = digits.find('.');
    auto exponent = digits.find_first_of("eE");
    if (point != std::string::npos)
        places = static_cast<int>((exponent == std::string::npos ? digits.size() : exponent) - point - 1);
    if (exponent != std::string::npos)
        places -= std::atoi(digits.c_str() + exponent + 1);
    return WrittenNumber { value, places };
}

std::optional<WrittenNumber> readNumber(const Value& value)
{
    if (value.isNumber()) {
        double number = value.asDouble();
        if (!std::isfinite(number))
            return std::nullopt;
        // The shortest text that reads back as the number says to how many places it is written.
        char text[64];
        auto [end, error] = std::to_chars(std::begin(text), std::end(text), number);
        if (error != std::errc())
            return std::nullopt;
        auto written = readNumberText(std::string_view(text, static_cast<size_t>(end - text)));
        return written ? std::optional(WrittenNumber { number, written->places }) : std::nullopt;
    }
    if (!value.isString())
        return std::nullopt;
    return readNumberText(value.asString());
}

Match compareNumbers(const WrittenNumber& sent, const WrittenNumber& stored)
{
    if (sent.value == stored.value)
        return Match::Same;
    // A server that keeps fewer places than were sent rounds the value to them: 12.345 sent, 12.35
    // kept may be that value.
    if (stored.places < sent.places) {
        double half = 0.5 * std::pow(10.0, -stored.places);
        if (std::fabs(sent.value - stored.value) <= half * (1 + 1e-9))
            return Match::Unknown;
    }
    return Match::Differs;
}

// Every line the save created under an id of the app's own is among the record's lines: ids are
// made afresh for each line, so no record made before holds one.
std::vector<std::string> createdLineIds(const Value& sent)
{
    std::vector<std::string> ids;
    if (!sent.isArray())
        return ids;
    for (auto& line : sent.items()) {
        std::string id = line.isDictionary() ? lookupText(line.get("Id")) : std::string();
        if (!id.empty() && lookupText(line.get("Action")) != "delete")
            ids.push_back(std::move(id));
    }
    return ids;
}

Match compareLines(const Value& sent, const Value& stored)
{
    if (stored.isNone())
        return Match::Unknown;
    for (auto& id : createdLineIds(sent)) {
        bool kept = stored.isArray() && std::any_of(stored.items().begin(), stored.items().end(), [&id](const Value& storedLine) {
            return storedLine.isDictionary() && lookupText(storedLine.get("Id")) == id;
        });
        if (!kept)
            return Match::Differs;
    }
    return Match::Same;
}

// Reads "HH:mm[:ss[.fff]]" and what follows it: nothing, "Z", or an offset "+08:00" / "+0800".
struct TimeOfDay {
    std::string hms;
    double fraction { 0 };
    std::optional<int> zoneOffsetSeconds;
};

std::optional<TimeOfDay> readTimeOfDay(std::string_view text)
{
    auto digitsAt = [&text](size_t at, size_t count) {
        if (at + count > text.size())
            return false;
        for (size_t i = at; i < at + count; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(text[i])))
                return false;
        }
        return true;
    };
    if (!digitsAt(0, 2) || text.size() < 5 || text[2] != ':' || !digitsAt(3, 2))
        return std::nullopt;
    TimeOfDay time;
    size_t at = 5;
    std::string seconds = "00";
    if (at < text.size() && text[at] == ':') {
        if (!digitsAt(at + 1, 2))
            return std::nullopt;
        seconds = std::string(text.substr(at + 1, 2));
        at += 3;
        if (at < text.size() && text[at] == '.') {
            size_t end = at + 1;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
                ++end;
            if (end == at + 1)
                return std::nullopt;
            time.fraction = std::strtod(std::string("0").append(text.substr(at, end - at)).c_str(), nullptr);
            at = end;
        }
    }
    time.hms = std::string(text.substr(0, 5)) + ":" + seconds;
    std::string_view zone = text.substr(at);
    if (zone.empty())
        return time;
    if (zone == "Z") {
        time.zoneOffsetSeconds = 0;
        return time;
    }
    if (zone[0] != '+' && zone[0] != '-')
        return std::nullopt;
    std::string offset;
    for (char c : zone.substr(1)) {
        if (c != ':')
            offset += c;
    }
    if (offset.size() != 4 || !std::all_of(offset.begin(), offset.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    int offsetSeconds = (std::stoi(offset.substr(0, 2)) * 60 + std::stoi(offset.substr(2, 2))) * 60;
    time.zoneOffsetSeconds = zone[0] == '-' ? -offsetSeconds : offsetSeconds;
    return time;
}

// The records that may be the lost save's, read and compared one after the other, newest first.
struct Candidate {
    QXLostSaveLookup::Row row;
    // Made after the request, by this user, under the title sent: it may be taken for the lost
    // save. Otherwise, holding what was sent leaves it unknown whether the server stored it.
    bool mayBeTaken { false };
};

struct LostSaveSearch {
    QXLostSave lost;
    QXLostSaveLookup::ReadValues readValues;
    QXLostSaveLookup::Done done;
    std::vector<Candidate> candidates;
    size_t next { 0 };
    // Candidates that hold what was sent and may be taken for the lost save.
    std::vector<Value> taken;
    // Candidates that hold it, or whose values could not all be read, but may not be taken.
    size_t doubtful { 0 };
};

// The three findings, each concluded here alone. `rowsReachBack`: the rows read reach back past
// the request (or are the whole list), so none made since lies beyond them.
QXLostSaveLookup::Result conclude(bool rowsReachBack, bool valuesTellApart, const LostSaveSearch& search)
{
    if (!rowsReachBack)
        return { Finding::CannotTell, Value(), QXOutcome::succeeded() };
    if (!valuesTellApart) {
        // What was sent matches every record: only when no record may be the lost save's is it known.
        if (search.candidates.empty())
            return { Finding::NotStored, Value(), QXOutcome::succeeded() };
        return { Finding::CannotTell, Value(), QXOutcome::succeeded() };
    }
    if (search.doubtful == 0 && search.taken.empty())
        return { Finding::NotStored, Value(), QXOutcome::succeeded() };
    if (search.doubtful == 0 && search.taken.size() == 1)
        return { Finding::Stored, search.taken.front(), QXOutcome::succeeded() };
    return { Finding::CannotTell, Value(), QXOutcome::succeeded() };
}

// A question that failed: where the sender has told the user (no connection, an answer that could
// not be read), nothing more is said and the next save asks again; a refusal, or an answer that
// does not hold what was asked, leaves the step unable to tell, and the user is asked.
QXLostSaveLookup::Result lookupFailed(const QXOutcome& outcome)
{
    return { Finding::CannotTell, Value(), outcome.shownBySender() ? outcome : QXOutcome::succeeded() };
}

void compareNextCandidate(const std::shared_ptr<LostSaveSearch>& search)
{
    if (search->next == search->candidates.size()) {
        search->done(conclude(true, true, *search));
        return;
    }
    const auto& candidate = search->candidates[search->next++];
    search->readValues(candidate.row.id, [search, candidate](const QXOutcome& outcome, const Value& values) {
        if (!outcome.success()) {
            search->done(lookupFailed(outcome));
            return;
        }
        Match match = Match::Same;
        for (auto& sent : search->lost.values) {
            Match one = QXLostSaveLookup::compare(sent, values.isDictionary() ? values.get(sent.fieldId) : Value::null());
            if (one == Match::Differs) {
                match = Match::Differs;
                break;
            }
            if (one == Match::Unknown)
                match = Match::Unknown;
        }
        if (match == Match::Same && candidate.mayBeTaken)
            search->taken.push_back(candidate.row.id);
        else if (match != Match::Differs)
            ++search->doubtful;
        compareNextCandidate(search);
    });
}

// The server's time as it answers "getServerTime", at the top level of its answer or in the
// envelope, read as its records' CreateTime is.
void readServerTime(std::function<void(const QXOutcome&, std::optional<double>)> done)
{
    QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::sessionDataEndpoint(), Value::dictionary({ { "action", "getServerTime" } }),
        [done = std::move(done)](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            if (!outcome.success()) {
                done(outcome, std::nullopt);
                return;
            }
            Value time = answer.envelope->data();
            if (time.isNoneOrNull())
                time = QXCommonUtil::jsonWithData(answer.bytes).get("data");
            done(outcome, QXLostSaveLookup::moment(time));
        });
}

} // namespace

std::optional<double> QXLostSaveLookup::moment(const Value& value)
{
    if (!value.isString())
        return std::nullopt;
    std::string text(trimmed(value.asString()));
    if (text.size() >= 10)
        std::replace(text.begin(), text.begin() + 10, '/', '-');
    if (auto date = FormulaCalendar::read(text))
        return date->moment();
    // The ISO form: the day, a "T" or a space, the time with fractions of a second, and a zone.
    if (text.size() < 16 || (text[10] != 'T' && text[10] != ' '))
        return std::nullopt;
    auto day = FormulaCalendar::read(text.substr(0, 10));
    auto time = readTimeOfDay(std::string_view(text).substr(11));
    if (!day || !time)
        return std::nullopt;
    std::string local = text.substr(0, 10) + " " + time->hms;
    if (!time->zoneOffsetSeconds) {
        auto read = FormulaCalendar::read(local);
        return read ? std::optional(read->moment() + time->fraction) : std::nullopt;
    }
    auto utc = qx::Date::parse(local, "yyyy-MM-dd HH:mm:ss", "UTC");
    if (!utc)
        return std::nullopt;
    return utc->timeIntervalSince1970() - *time->zoneOffsetSeconds + time->fraction;
}

QXLostSaveLookup::Made QXLostSaveLookup::made(const Value& createTime, double requestEarliest)
{
    auto created = moment(createTime);
    if (!created)
        return Made::Unknown;
    // CreateTime is written in whole seconds: a record stamped a second below the request's
    // earliest moment may have been made within that second, after it.
    if (*created + 1 > requestEarliest)
        return Made::After;
    if (*created + 1 + recordClockSpreadSeconds > requestEarliest)
        return Made::MaybeBefore;
    return Made::Before;
}

bool QXLostSaveLookup::tellsRecordsApart(const QXLostSave::SentValue& sent)
{
    switch (sent.kind) {
    case QXLostSave::Kind::NotCompared:
        return false;
    case QXLostSave::Kind::Lines:
        return !createdLineIds(sent.value).empty();
    case QXLostSave::Kind::Text:
    case QXLostSave::Kind::Number:
    case QXLostSave::Kind::Date:
        return !sent.givenByForm && !trimmed(lookupText(sent.value)).empty();
    }
    return false;
}

QXLostSaveLookup::Match QXLostSaveLookup::compare(const QXLostSave::SentValue& sent, const Value& stored)
{
    if (sent.kind == QXLostSave::Kind::NotCompared)
        return Match::Same;
    if (sent.kind == QXLostSave::Kind::Lines)
        return compareLines(sent.value, stored);
    // A value the record's answer left out was not read, which is no difference.
    if (stored.isNone())
        return Match::Unknown;
    bool storedEmpty = trimmed(lookupText(stored)).empty();
    switch (sent.kind) {
    case QXLostSave::Kind::Number:
        if (auto sentNumber = readNumber(sent.value)) {
            if (storedEmpty)
                return Match::Differs;
            auto storedNumber = readNumber(stored);
            return storedNumber ? compareNumbers(*sentNumber, *storedNumber) : Match::Unknown;
        }
        break;
    case QXLostSave::Kind::Date:
        if (auto sentMoment = moment(sent.value)) {
            if (storedEmpty)
                return Match::Differs;
            auto storedMoment = moment(stored);
            if (!storedMoment)
                return Match::Unknown;
            return *sentMoment == *storedMoment ? Match::Same : Match::Differs;
        }
        break;
    default:
        break;
    }
    // Text, and a value sent that does not read as its kind (an empty one among them), compare as
    // written.
    return lookupText(sent.value) == lookupText(stored) ? Match::Same : Match::Differs;
}

void QXLostSaveLookup::find(const QXLostSave& lost, ReadRows readRows, ReadValues readValues, Done done)
{
    readServerTime([lost, readRows = std::move(readRows), readValues = std::move(readValues), done = std::move(done)](
                       const QXOutcome& outcome, std::optional<double> serverTime) {
        if (!outcome.success()) {
            done(lookupFailed(outcome));
            return;
        }
        if (!serverTime) {
            // Without the server's time no record can be told to have been made after the request.
            done({ Finding::CannotTell, Value(), QXOutcome::succeeded() });
            return;
        }
        double sinceSent = std::max(0.0, qx::Clock::current().sinceBoot() - lost.sentAt);
        double requestEarliest = *serverTime - sinceSent;
        readRows([lost, readValues, done, requestEarliest](const QXOutcome& outcome, const Rows& rows) {
            if (!outcome.success()) {
                done(lookupFailed(outcome));
                return;
            }
            auto user = QXSessionState::shared().currentUser();
            std::string userId = user ? lookupText(user->userId()) : std::string();
            auto search = std::make_shared<LostSaveSearch>(LostSaveSearch { lost, readValues, done, {}, 0, {}, 0 });
            bool reachesEarlier = rows.wholeList;
            for (auto& row : rows.rows) {
                std::string id = lookupText(row.id);
                if (id.empty())
                    continue;
                Made when = made(row.createTime, requestEarliest);
                if (when == Made::Before) {
                    reachesEarlier = true;
                    continue;
                }
                std::string creator = lookupText(row.creator);
                if (!creator.empty() && !userId.empty() && creator != userId)
                    continue;
                if (std::find(lost.knownIds.begin(), lost.knownIds.end(), id) != lost.knownIds.end())
                    continue;
                bool sameTitle = true;
                if (lost.title) {
                    if (!row.title.isNoneOrNull() && lookupText(row.title) != *lost.title)
                        continue;
                    sameTitle = !row.title.isNoneOrNull();
                }
                bool byThisUser = !creator.empty() && creator == userId;
                search->candidates.push_back({ row, when == Made::After && byThisUser && sameTitle });
            }
            // A null list shows no rows, but proves none absent.
            bool valuesTellApart = std::any_of(lost.values.begin(), lost.values.end(), tellsRecordsApart);
            if (rows.answeredNull || !reachesEarlier || !valuesTellApart) {
                done(conclude(reachesEarlier && !rows.answeredNull, valuesTellApart, *search));
                return;
            }
            compareNextCandidate(search);
        });
    });
}

void QXLostSaveLookup::askBeforeSendingAgain(QXSaveMode lostMode, QXSaveMode mode, std::function<void(bool sendAgain)> answer)
{
    std::string lostWrite = lostMode == QXSaveMode::Submit ? "提交" : "保存";
    std::string again = mode == QXSaveMode::Submit ? "再次提交" : "再次保存";
    QXServerNotices::hudDismiss();
    QXServerNotices::ask(QXInternetConnecter::unknownOutcomeTitle, "上次的" + lostWrite + "可能已经成功，但无法确认。请先到列表中查看，确认没有这条记录时再点“" + again + "”。", "取消", again,
        [mode, answer = std::move(answer)](int64_t index) {
            bool sendAgain = index == 1;
            if (sendAgain)
                QXServerNotices::hudExecutingWithTitle(std::string(mode == QXSaveMode::Submit ? "正在提交" : "正在保存"), true);
            answer(sendAgain);
        });
}

void QXLostSaveLookup::readNewestRows(qx::Value params, RowKeys keys, RowsDone done)
{
    params.set("queryKey", "");
    params.set("sort", "CreateTime");
    params.set("dir", "DESC");
    params.set("start", "0");
    params.set("limit", std::to_string(rowsAsked));
    QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::sessionDataEndpoint(), params, [done, keys](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
        if (!outcome.success()) {
            done(outcome, {});
            return;
        }
        Rows rows;
        for (auto& row : answer.envelope->data().items()) {
            if (row.isDictionary())
                rows.rows.push_back({ row.get("Id"), row.get(keys.creator), row.get(keys.createTime), row.get(keys.title) });
        }
        rows.wholeList = answer.envelope->data().count() < static_cast<size_t>(rowsAsked);
        rows.answeredNull = answer.listAnsweredNull;
        done(QXOutcome::succeeded(), rows);
    });
}
