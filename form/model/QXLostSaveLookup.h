#pragma once

#include "form/model/QXLostSave.h"
#include "form/model/QXSaveMode.h"
#include "net/QXOutcome.h"
#include "platform/base/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The one step that finds out, before anything is sent again, what became of a new record's save
// whose answer was lost: the form's record (QXFormDataProcessor) and the workflow's instance
// (QXWFDataProcessor) are looked for by the same rule, each reading its own list and records.
//
// The rule. The server's clock is read ("getServerTime") and the time the device's monotonic clock
// counted since the request went out is taken from it: the server's clock stood at least there when
// the request went out (it read its whole seconds before it answered, and it answered before the
// answer arrived), so a record whose CreateTime, in whole seconds, lies a margin below that moment
// existed before the request and is never taken for it, whatever screen the save came from. Nor is a
// record known to have existed before (the list loaded before the save, the same processor's earlier
// saves), another user's, or, for a workflow, one of another title. Every other record among the
// newest is read and compared with what was sent, value by value (QXLostSave::Kind): the one record
// that holds it all is the lost save's. None means the server did not store it, when the newest
// records reach back to the ones that existed before (else a record made since may lie beyond
// them). Where two hold it, or the one that does has no CreateTime that can be read, it cannot be
// told which record, if any, the lost save made: the step does not guess, and the user is asked.
// What the rule cannot tell on its own: a record of the user holding the same values, made
// elsewhere within the second or two before the request went out, while the lost save was not
// stored (lines the save created tell even those apart).
class QXLostSaveLookup {
public:
    // One of the newest records as the list gives it: newest first.
    struct Row {
        qx::Value id;
        // The user id of its maker.
        qx::Value creator;
        // "yyyy/MM/dd HH:mm:ss" or "yyyy-MM-dd HH:mm:ss", in whole seconds of the server's clock.
        qx::Value createTime;
        qx::Value title;
    };
    struct Rows {
        std::vector<Row> rows;
        // Fewer rows came than were asked for: there are no older ones.
        bool wholeList { false };
    };
    using RowsDone = std::function<void(const QXOutcome&, const Rows&)>;
    using ReadRows = std::function<void(RowsDone)>;
    // A record's values by field id.
    using ValuesDone = std::function<void(const QXOutcome&, const qx::Value& valuesByFieldId)>;
    using ReadValues = std::function<void(const qx::Value& recordId, ValuesDone)>;

    enum class Finding {
        // No record holds what was sent: the server did not store it, and a new one may be sent.
        NotStored,
        // recordId holds it.
        Stored,
        // It cannot be told: several records hold it, the one that does may have existed before,
        // records made since may lie beyond the newest, or the server refused a question.
        CannotTell,
        // A question did not reach the server or its answer could not be read; the sender has told
        // the user (outcome) and nothing is known.
        LookupFailed,
    };
    struct Result {
        Finding finding { Finding::CannotTell };
        qx::Value recordId;
        QXOutcome outcome { QXOutcome::failed() };
    };
    using Done = std::function<void(const Result&)>;

    // How many rows the step reads.
    static constexpr int64_t rowsAsked = 15;
    // What the records' CreateTime may lie below the server's reading of its clock without the
    // record having been made after it: the time and the records may be stamped by different
    // machines of the server.
    static constexpr double clockMarginSeconds = 2;
    // The question asked where it cannot be told.
    static constexpr const char* askTitle = "温馨提示";

    QXLostSaveLookup() = delete;

    // Runs the step on the main queue and ends with its result, once.
    static void find(const QXLostSave&, ReadRows, ReadValues, Done);

    // The names of a list's columns that a row is read from (a form's list and a workflow's name
    // them apart).
    struct RowKeys {
        const char* creator;
        const char* createTime;
        const char* title;
    };
    // Asks the server for a list's newest rows (`listParams`: its action and template, to which the
    // order, newest first, and the count asked for are added) and reads them as rows.
    static void readNewestRows(qx::Value listParams, RowKeys, RowsDone);

    // Where it cannot be told: the user is asked before anything is sent again, told that the earlier
    // save may have been stored and to look at the list first. The answer is true when the user
    // chose to send again (the busy notice of `mode` then shows again), false otherwise.
    static void askBeforeSendingAgain(QXSaveMode lostMode, QXSaveMode mode, std::function<void(bool sendAgain)>);

    // Whether a record made at that CreateTime existed before a request that went out when the
    // server's clock read at least `requestEarliest` (seconds since 1970).
    static bool existedBefore(double createTime, double requestEarliest) { return createTime + 1 + clockMarginSeconds <= requestEarliest; }
    // The moment a CreateTime, a server time or a date field's value writes, read in the device's
    // zone as the server's time is: "yyyy/MM/dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss" or a day alone.
    static std::optional<double> moment(const qx::Value&);
    // Whether a value the record holds is the value sent, compared as the kind says.
    static bool holds(const QXLostSave::SentValue&, const qx::Value& stored);
};
