#pragma once

// Finds a workflow instance by its id where the user meets it: among the to-do rows, then among the
// instances of the templates the user started or handled, or in the one template named. A list that
// could not be read ends the search with its failure: the instance may be in it, so the search never
// reports an instance missing that it could not look for. The instance's workflow template is the
// one whose instances held it, or the one its to-do row names; a to-do row that names none ends the
// search with that failure rather than an instance of no template.

#include "net/QXOutcome.h"
#include "platform/runtime/RunLoop.h"
#include "tools/ToolSandbox.h"
#include "tools/ToolSession.h"
#include "tools/ToolWait.h"
#include "workflow/QXWFDataProcessor.h"
#include "workflow/QXWFListCellModel.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qxtools {

class WorkflowInstanceFinder {
public:
    struct Found {
        // The instance's row; none when it was not found or the search failed.
        std::shared_ptr<QXWFListCellModel> item;
        // What failed, as the tool prints it; none when every list was read.
        std::optional<std::string> failure;
        // The id of the instance's workflow template, with the item.
        std::string tplId;
    };

    explicit WorkflowInstanceFinder(std::string instanceId)
        : m_instanceId(std::move(instanceId))
    {
    }

    // Searches the to-do rows and the user's templates, or only the template `tplId` when given.
    Found find(const std::string& tplId = {}) const
    {
        if (!tplId.empty())
            return findInTemplate(tplId);
        for (int start = 0;; start += pageSize) {
            auto rows = requestData(qx::Value::dictionary({ { "action", "getDetailToDoList" }, { "start", start }, { "limit", pageSize } }));
            if (!rows.outcome.success())
                return failed("the to-do list could not be read", rows.outcome);
            for (auto& row : rows.data.items()) {
                if (text(row.get("Id")) != m_instanceId)
                    continue;
                std::string tplId = text(row.get("WFTplId"));
                if (tplId.empty())
                    return { nullptr, "the to-do row of instance " + m_instanceId + " names no workflow template (WFTplId): name it with --tpl", {} };
                return { QXBaseModel::modelWithDicData<QXWFListCellModel>(row), std::nullopt, tplId };
            }
            if (rows.data.count() < static_cast<size_t>(pageSize))
                break;
        }
        std::vector<std::string> seen;
        for (const char* isStart : { "true", "false" }) {
            auto templates = requestData(qx::Value::dictionary({ { "action", "getStartOrActorWFTemplate" }, { "isStart", isStart } }));
            if (!templates.outcome.success())
                return failed("the user's workflow templates could not be read", templates.outcome);
            for (auto& tpl : templates.data.items()) {
                std::string id = text(tpl.get("Id"));
                if (id.empty() || std::find(seen.begin(), seen.end(), id) != seen.end())
                    continue;
                seen.push_back(id);
                auto found = findInTemplate(id);
                if (found.item || found.failure)
                    return found;
            }
        }
        return {};
    }

    // Searches the instances of one template, page by page.
    Found findInTemplate(const std::string& tplId) const
    {
        auto processor = QXWFDataProcessor::create();
        processor->setWFTplId(tplId);
        for (bool first = true;; first = false) {
            QXOutcome outcome = QXOutcome::transportFailed(QXOutcome::Transport::NoAnswerInTime);
            ToolWait page;
            auto block = page.completion([&outcome](const QXOutcome& ended) { outcome = ended; });
            int64_t before = processor->listDataCount();
            if (first)
                processor->loadWFInstanceListDataWithFinishedBlock(block);
            else
                processor->appendWFInstanceListDataWithFinishedBlock(block);
            page.wait(ToolWait::operationSeconds);
            if (!outcome.success())
                return failed("the instances of template " + tplId + " could not be listed", outcome);
            for (auto& item : processor->listModelArray()) {
                if (text(item->Id()) == m_instanceId)
                    return { item, std::nullopt, tplId };
            }
            if (processor->listDataCount() >= processor->listTotalNum() || (!first && processor->listDataCount() == before))
                return {};
        }
    }

private:
    static constexpr int pageSize = 15;

    static std::string text(const qx::Value& value) { return value.isNoneOrNull() ? std::string() : value.stringValue(); }

    static Found failed(const std::string& what, const QXOutcome& outcome) { return { nullptr, what + ": " + failureText(outcome), {} }; }

    std::string m_instanceId;
};

} // namespace qxtools
