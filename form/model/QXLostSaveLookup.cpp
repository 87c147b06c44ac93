#include "form/model/QXLostSaveLookup.h"

#include "form/expression/FormulaCalendar.h"
#include "form/expression/FormulaText.h"
#include "form/expression/FormulaToken.h"
#include "net/QXDataService.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXServerNotices.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/base/Date.h"

#include <algorithm>
#include <string>

using qx::Value;

namespace {

std::string lookupText(const Value& value)
{
    return value.isNoneOrNull() ? std::string() : value.stringValue();
}

std::optional<double> lookupNumber(const Value& value)
{
    if (value.isNumber())
        return value.asDouble();
    if (!value.isString())
        return std::nullopt;
    const std::string& text = value.asString();
    if (!FormulaToken::isNumerics(text))
        return std::nullopt;
    return FormulaText::parseDecimal(text);
}

// Every line the save created under an id of the app's own is among the record's lines: ids are
// made afresh for each line, so no record made before holds one.
bool holdsLines(const Value& sent, const Value& stored)
{
    if (!sent.isArray())
        return true;
    for (auto& line : sent.items()) {
        std::string id = line.isDictionary() ? lookupText(line.get("Id")) : std::string();
        if (id.empty() || lookupText(line.get("Action")) == "delete")
            continue;
        bool kept = stored.isArray() && std::any_of(stored.items().begin(), stored.items().end(), [&id](const Value& storedLine) {
            return storedLine.isDictionary() && lookupText(storedLine.get("Id")) == id;
        });
        if (!kept)
            return false;
    }
    return true;
}

QXLostSaveLookup::Result lookupEnded(QXLostSaveLookup::Finding finding, Value recordId = Value())
{
    return { finding, std::move(recordId), finding == QXLostSaveLookup::Finding::CannotTell ? QXOutcome::failed() : QXOutcome::succeeded() };
}

// A question that failed: where the sender has told the user (no connection, an answer that could
// not be read), nothing more is said and the next save asks again; a refusal, or an answer that
// does not hold what was asked, leaves the step unable to tell.
QXLostSaveLookup::Result lookupFailed(const QXOutcome& outcome)
{
    if (outcome.shownBySender())
        return { QXLostSaveLookup::Finding::LookupFailed, Value(), outcome };
    return lookupEnded(QXLostSaveLookup::Finding::CannotTell);
}

// The records that may be the lost save's, read and compared one after the other, newest first.
struct LostSaveSearch {
    QXLostSave lost;
    QXLostSaveLookup::ReadValues readValues;
    QXLostSaveLookup::Done done;
    std::vector<QXLostSaveLookup::Row> candidates;
    size_t next { 0 };
    std::vector<QXLostSaveLookup::Row> holding;
};

void compareNextCandidate(const std::shared_ptr<LostSaveSearch>& search)
{
    if (search->next == search->candidates.size()) {
        using Finding = QXLostSaveLookup::Finding;
        if (search->holding.empty()) {
            search->done(lookupEnded(Finding::NotStored));
            return;
        }
        // The one record that holds what was sent is the lost save's when its CreateTime shows it
        // was not there before; where it cannot be read, it may be an earlier record of the same
        // values.
        const auto& found = search->holding.front();
        if (search->holding.size() > 1 || !QXLostSaveLookup::moment(found.createTime)) {
            search->done(lookupEnded(Finding::CannotTell));
            return;
        }
        search->done(lookupEnded(Finding::Stored, found.id));
        return;
    }
    const auto& candidate = search->candidates[search->next++];
    search->readValues(candidate.id, [search, candidate](const QXOutcome& outcome, const Value& values) {
        if (!outcome.success()) {
            search->done(lookupFailed(outcome));
            return;
        }
        bool holdsAll = std::all_of(search->lost.values.begin(), search->lost.values.end(), [&values](const QXLostSave::SentValue& sent) {
            return QXLostSaveLookup::holds(sent, values.isDictionary() ? values.get(sent.fieldId) : Value());
        });
        if (holdsAll)
            search->holding.push_back(candidate);
        compareNextCandidate(search);
    });
}

} // namespace

std::optional<double> QXLostSaveLookup::moment(const Value& value)
{
    if (!value.isString())
        return std::nullopt;
    std::string text = value.asString();
    std::replace(text.begin(), text.end(), '/', '-');
    auto date = FormulaCalendar::read(text);
    if (!date)
        return std::nullopt;
    return date->moment();
}

bool QXLostSaveLookup::holds(const QXLostSave::SentValue& sent, const Value& stored)
{
    switch (sent.kind) {
    case QXLostSave::Kind::NotCompared:
        return true;
    case QXLostSave::Kind::Lines:
        return holdsLines(sent.value, stored);
    case QXLostSave::Kind::Number: {
        auto sentNumber = lookupNumber(sent.value);
        auto storedNumber = lookupNumber(stored);
        if (sentNumber && storedNumber)
            return *sentNumber == *storedNumber;
        break;
    }
    case QXLostSave::Kind::Date: {
        auto sentMoment = moment(sent.value);
        auto storedMoment = moment(stored);
        if (sentMoment && storedMoment)
            return *sentMoment == *storedMoment;
        break;
    }
    case QXLostSave::Kind::Text:
        break;
    }
    // A value that does not read as its kind (an empty one among them) is compared as written.
    return lookupText(sent.value) == lookupText(stored);
}

void QXLostSaveLookup::find(const QXLostSave& lost, ReadRows readRows, ReadValues readValues, Done done)
{
    QXDataService::getServerTimeWithFinishedBlock([lost, readRows = std::move(readRows), readValues = std::move(readValues), done = std::move(done)](
                                                      const qx::Date& serverTime, const QXOutcome& outcome) {
        if (!outcome.success()) {
            done(lookupFailed(outcome));
            return;
        }
        double sinceSent = std::chrono::duration<double>(std::chrono::steady_clock::now() - lost.sentAt).count();
        double requestEarliest = serverTime.timeIntervalSince1970() - sinceSent;
        readRows([lost, readValues, done, requestEarliest](const QXOutcome& outcome, const Rows& rows) {
            if (!outcome.success()) {
                done(lookupFailed(outcome));
                return;
            }
            auto user = QXSessionState::shared().currentUser();
            std::string userId = user ? lookupText(user->userId()) : std::string();
            auto search = std::make_shared<LostSaveSearch>(LostSaveSearch { lost, readValues, done, {}, 0, {} });
            bool reachesEarlier = false;
            for (auto& row : rows.rows) {
                std::string id = lookupText(row.id);
                if (id.empty())
                    continue;
                if (auto created = moment(row.createTime); created && existedBefore(*created, requestEarliest)) {
                    reachesEarlier = true;
                    continue;
                }
                std::string creator = lookupText(row.creator);
                if (!creator.empty() && !userId.empty() && creator != userId)
                    continue;
                if (std::find(lost.knownIds.begin(), lost.knownIds.end(), id) != lost.knownIds.end())
                    continue;
                if (lost.title && lookupText(row.title) != *lost.title)
                    continue;
                search->candidates.push_back(row);
            }
            // Records made since the request went out may lie beyond the rows read.
            if (!rows.wholeList && !reachesEarlier) {
                done(lookupEnded(Finding::CannotTell));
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
    QXServerNotices::ask(askTitle, "上次的" + lostWrite + "可能已经成功，但无法确认。请先到列表中查看，确认没有这条记录时再点“" + again + "”。", "取消", again,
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
        done(QXOutcome::succeeded(), rows);
    });
}
