#pragma once

#include "platform/base/Value.h"

#include <memory>
#include <vector>

class QXFormFieldCellModel;
class QXSubFormCellModel;

// Builds the lines of one list field: from a loaded instance cell, from a value set by a rule or the
// user, from the field's default lines, or apart from the form off the main queue for a later fill.
// It holds no state of its own; it is made for one build over the field whose lines it builds, and
// it sets the field's value, lines, height and line count together.
class QXSubFormLineBuilder {
public:
    // The lines of a loaded list cell built apart from the form, off the main queue, while the form
    // is shown. makeStandIn() (main queue) copies what the lines read of the field into a stand-in
    // that the fill then brings to the state it gives the field; buildApart() (any queue, inside a
    // background build) makes the lines under the stand-in, touching nothing the main queue can
    // reach; the field's setListFieldCellValue(..., &lines) on the main queue adopts them as its lines,
    // as if it had built them there, or builds them there after all when the field is no longer in
    // the state they were built for.
    struct LinesBuiltApart {
        std::shared_ptr<QXFormFieldCellModel> standIn;
        qx::Value lines;
        qx::Value roleAction;
        // The branch the lines were built for: a field that had a value replaces its lines.
        bool replacing { false };
        bool mySU { false };
        bool myU { false };
        std::vector<std::shared_ptr<QXSubFormCellModel>> built;
        bool failed { false };
        // The lines and line fields that the adopted ones replaced, for the fill to release off the
        // main queue: their teardown costs as much as the adoption.
        std::vector<std::shared_ptr<void>> replaced;

        void buildApart();
    };

    explicit QXSubFormLineBuilder(QXFormFieldCellModel& field)
        : m_field(field)
    {
    }

    static std::shared_ptr<QXFormFieldCellModel> makeStandIn(const QXFormFieldCellModel& field);
    // The lines of `lines`: a field that has a value replaces its lines (the stored ones are marked
    // "delete" and kept after the new ones for the save); otherwise a loaded cell (`isCell`) takes
    // its stored lines with their rights, and a value makes new lines.
    void build(const qx::Value& lines, const qx::Value& roleAction, bool isCell, LinesBuiltApart* builtApart = nullptr);
    // The lines of the field's default value (a list of lines, each a list of column values).
    void buildDefaultLines();

private:
    QXFormFieldCellModel& m_field;
};
