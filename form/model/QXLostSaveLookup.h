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
// The rule has three findings, and takes no lack of evidence for an answer either way.
// - Stored: exactly one record holds what was sent, and that record was made after the request went
//   out, by this user (and, for a workflow, under the title sent), every value sent compared as a
//   value of its field's type; and the request carried values to compare (a save of nothing, of
//   pictures alone, or of what the form gives every new record itself, such as the user's name and
//   today's date, matches every record the user starts, so no record can be told to be its).
// - NotStored: the rows read reach back past the request, and every record among them that may be
//   the lost save's was compared and differs.
// - CannotTell, otherwise: two records hold it, a value or a CreateTime could not be read, the
//   records made since may lie beyond the rows read, the list came as null, the server refused a
//   question. The caller tells the user that the earlier save may have been stored before it sends
//   anything again (askBeforeSendingAgain).
// When the request went out is set on the server's clock: the server's time is read
// ("getServerTime") as its records' CreateTime is read, and the time the device's boot clock
// counted since the request went out (sleep included) is taken from it. A record more than
// recordClockSpreadSeconds below that existed before the request; one less far below may have been
// made after it, by a server whose records are stamped by another clock than the one it answers
// the time with, and is compared but never taken for the lost save. Nor are records known to have
// existed before (the list loaded before the save, the same processor's earlier saves) or another
// user's ever candidates.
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
        // The list came as null (or left out): no rows to show, but no proof that none are there.
        bool answeredNull { false };
    };
    using RowsDone = std::function<void(const QXOutcome&, const Rows&)>;
    using ReadRows = std::function<void(RowsDone)>;
    // A record's values by field id. A field the dictionary leaves out could not be read; a null in
    // place of the dictionary says the record holds no values at all (a workflow instance without a
    // main form record).
    using ValuesDone = std::function<void(const QXOutcome&, const qx::Value& valuesByFieldId)>;
    using ReadValues = std::function<void(const qx::Value& recordId, ValuesDone)>;

    enum class Finding {
        // recordId holds what was sent: the server stored the lost save.
        Stored,
        // The server did not store it, and the record may be sent as new.
        NotStored,
        // It cannot be told; nothing may be sent before the user has been told.
        CannotTell,
    };
    struct Result {
        Finding finding { Finding::CannotTell };
        qx::Value recordId;
        // CannotTell because a question did not reach the server or its answer could not be read:
        // that outcome, of which the sender has told the user (the save ends with it, and the next
        // save looks again). Success otherwise.
        QXOutcome outcome { QXOutcome::succeeded() };
        bool toldBySender() const { return outcome.shownBySender(); }
    };
    using Done = std::function<void(const Result&)>;

    // How many rows the step reads.
    static constexpr int64_t rowsAsked = 15;
    // How far below the server's reading of its clock a record's CreateTime may lie and the record
    // still have been made after it: the time and the records may be stamped by different machines
    // of the server, whose clocks differ.
    static constexpr double recordClockSpreadSeconds = 300;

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

    // Where it cannot be told: the user is asked before anything is sent again, under the sender's
    // title for a result it does not know ("提交结果未知，请刷新后确认"), told that the earlier save may
    // have been stored and to look at the list first. The answer is true when the user
    // chose to send again (the busy notice of `mode` then shows again), false otherwise.
    static void askBeforeSendingAgain(QXSaveMode lostMode, QXSaveMode mode, std::function<void(bool sendAgain)>);

    // When a record was made, from its CreateTime, against a request that went out when the server's
    // clock read at least `requestEarliest` (seconds since 1970).
    enum class Made {
        Before,
        // Within recordClockSpreadSeconds below: before or after, as the server's clocks stand.
        MaybeBefore,
        After,
        // The CreateTime cannot be read.
        Unknown,
    };
    static Made made(const qx::Value& createTime, double requestEarliest);
    // The moment a CreateTime, a server time or a date field's value writes, read in the device's
    // zone as the server's time is: "yyyy/MM/dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss", a day alone, or
    // the ISO form ("2026-12-01T08:30:00", with fractions of a second and a zone or not).
    static std::optional<double> moment(const qx::Value&);
    // Whether a value the record holds is the value sent, compared as the kind says. A value that
    // cannot be read as its kind, an absent one, or a number the server may have rounded to fewer
    // places is Unknown, never a difference.
    enum class Match {
        Same,
        Differs,
        Unknown,
    };
    static Match compare(const QXLostSave::SentValue&, const qx::Value& stored);
    // Whether a sent value can tell records apart: an empty value, a value the form gave the field
    // itself, a picture or attachment field, a list field that created no line cannot.
    static bool tellsRecordsApart(const QXLostSave::SentValue&);
};
