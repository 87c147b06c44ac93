#pragma once

#include <memory>

class QXFormFieldCellModel;

// The list-wide work that follows a change of a list field's lines: the renumbering of the kept
// lines after a deletion and the recount of the field's summaries. The lines and the summaries are
// read by the screens on the main queue, so the work is queued where the field rules compute
// (QXRuleQueue) and every change of a model is published on the main queue; nothing of a line or a
// summary is written from another thread. The screens that add, keep, discard or delete lines call
// these instead of changing the list in place.
class QXSubFormLineWork {
public:
    QXSubFormLineWork() = delete;

    // Recounts every summary of the list field over its lines that are not marked "delete" and
    // announces the results to the formulas that read them. The values are read on the main queue
    // when this is called, counted on the rule queue and stored on the main queue.
    static void recountSummaries(const std::shared_ptr<QXFormFieldCellModel>& listField);

    // Numbers the lines of the list field 0, 1, 2, ... in list order, up to the first line marked
    // "delete" (the deleted lines stand at the end); each renumbered line is marked for update.
    static void renumberLines(const std::shared_ptr<QXFormFieldCellModel>& listField);
};
