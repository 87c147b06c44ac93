/*
 * Brings a list field's summaries and line numbers up to date after its lines change. Both
 * functions give the rule queue a closure that returns the publishing step as a task bound weakly
 * to the list field. A recount reads the cells first and carries them in one shared job list
 * through counting to publishing. Renumbering reads nothing beforehand and leaves all its work to
 * the publishing step.
 */
#include "form/model/QXSubFormLineWork.h"

#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXRuleQueue.h"
#include "form/model/QXSubFormCellModel.h"
#include "form/model/QXSummaryModel.h"
#include "platform/base/Value.h"
#include "platform/runtime/WeakCallback.h"

#include <string>
#include <vector>

using qx::Value;

namespace {

// What one summary needs to be counted away from the models: plain values only.
struct SummaryJob {
    // Weak, so a waiting job does not keep a summary alive; publishing skips one that has gone.
    std::weak_ptr<QXSummaryModel> summary;
    std::string countType;
    std::vector<Value> values;
    Value result;
};

} // namespace

void QXSubFormLineWork::recountSummaries(const std::shared_ptr<QXFormFieldCellModel>& listField)
{
    if (!listField || listField->countResultArray().empty())
        return;
    auto jobs = std::make_shared<std::vector<SummaryJob>>();
    auto lines = listField->subFormLines();
    for (auto& summary : listField->countResultArray()) {
        SummaryJob job;
        job.summary = summary;
        job.countType = summary->countType().stringValue();
        std::string key = summary->filedName().stringValue();
        job.values.reserve(lines.size());
        for (auto& line : lines) {
            if (line->isDeleted())
                continue;
            // Only texts and numbers are summed; a container would be shared with the main queue.
            Value value = line->dataDic().get(key);
            // A container becomes an empty value instead of being dropped, so its line still takes
            // part in a count and in an average's divisor: 4, a container and 5 count as 3.
            job.values.push_back(value.isContainer() ? Value() : value);
        }
        jobs->push_back(std::move(job));
    }
    std::weak_ptr<QXFormFieldCellModel> weakList = listField;
    QXRuleQueue::shared().run([jobs, weakList]() -> qx::Task {
        for (auto& job : *jobs)
            job.result = QXSummaryModel::countValues(job.countType, job.values);
        return qx::weakLambda(weakList, [jobs](QXFormFieldCellModel& list) {
            auto map = list.formDicWithFieldId();
            for (auto& job : *jobs) {
                auto summary = job.summary.lock();
                // A count type that countValues does not know leaves the result empty, and the
                // summary then keeps the result it had.
                if (!summary || job.result.isNone())
                    continue;
                summary->setFormDicWithFieldId(map);
                summary->setCountResult(job.result, true, nullptr, false);
            }
        });
    });
}

void QXSubFormLineWork::renumberLines(const std::shared_ptr<QXFormFieldCellModel>& listField)
{
    if (!listField)
        return;
    std::weak_ptr<QXFormFieldCellModel> weakList = listField;
    // The order is taken when the work is published, so lines added or deleted meanwhile are
    // numbered where they stand then.
    QXRuleQueue::shared().run([weakList]() -> qx::Task {
        return qx::weakLambda(weakList, [](QXFormFieldCellModel& list) {
            int64_t position = 0;
            for (auto& line : list.subFormLines()) {
                if (line->isDeleted())
                    break;
                line->reSetOrderIndex(position++);
            }
        });
    });
}
