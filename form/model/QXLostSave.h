#pragma once

#include "form/model/QXSaveMode.h"
#include "platform/base/Value.h"

#include <optional>
#include <string>
#include <vector>

// A new record's save (a form's record, a workflow's instance) that went out and whose answer was
// lost: the server may have made the record, or not. What the next save needs to find that out
// (QXLostSaveLookup): when the request went out, on the device's boot clock, the records known to
// have existed before it, and what it sent, field by field, as the record would hold it.
struct QXLostSave {
    // How a value sent is compared with the value the record holds. A number field's compare as
    // numbers ("100.50", 100.5 and "1.005E2" are one value), a date field's as the moments they
    // write ("2026-12-01", "2026/12/01 00:00:00" and "2026-12-01T00:00:00"), a list field's by the
    // lines it created, which the app named itself, and any other's as texts. A picture or
    // attachment field sends the provisional id under which its files were uploaded, which the
    // record does not keep as its value: it is not compared.
    enum class Kind {
        Text,
        Number,
        Date,
        Lines,
        NotCompared,
    };
    struct SentValue {
        // The field's id, under which the record's values are read back.
        std::string fieldId;
        qx::Value value;
        Kind kind { Kind::Text };
        // The form gave the field this value itself: its template's default, or a value it computes
        // (the user's name or unit, today's date, a formula's or a look-up's result). Every record the
        // user starts gets it alike, so it is compared but tells no record apart.
        bool givenByForm { false };
    };

    QXSaveMode mode { QXSaveMode::Save };
    // The form data as it was sent, so that a later save can tell whether it sends the same.
    std::string sentData;
    std::vector<SentValue> values;
    // The title a workflow request carried, which the instance's list row shows; none for a form.
    std::optional<std::string> title;
    // Records that existed before the request went out: those the loaded list showed, and those the
    // same processor's earlier saves made.
    std::vector<std::string> knownIds;
    // When the request went out, in seconds on the boot clock (qx::Clock::sinceBoot), which counts
    // the time the device sleeps: the time since is set against the server's own clock, which went
    // on while the device slept.
    double sentAt { 0 };
};
