/*
 * Drives the asynchronous loads of workflow and form processors to their end from a test body. A
 * Completion's block goes into the load call, run() waits for it to fire, and the helper then
 * expects success. A typical path logs a user on, takes a row from listProcessor() with item(),
 * and hands it to openInstance(), which loads it and passes its main data object to
 * linkMainForm(); only then has setField() a form to write to. What reached the server is read
 * back through actions() and last().
 */
#pragma once

// A workflow processor against the development server's workflow engine: log-on as any
// demonstration user, list and open instances with their main form linked as the instance view
// links it, and read what the server received.

#include "form/model/QXFormDataProcessor.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormModelRecordFactories.h"
#include "form/model/QXRuleQueue.h"
#include "net/QXRoleActionModel.h"
#include "net/QXUserModel.h"
#include "platform/base/NotificationCenter.h"
#include "tests/net/ServerTestFixture.h"
#include "workflow/QXWFDataInstanceModel.h"
#include "workflow/QXWFDataProcessor.h"
#include "workflow/QXWFListCellModel.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace qx {
// GoogleTest finds this by argument-dependent lookup, so it must stand in the namespace of Value;
// a failed comparison then shows the value as JSON.
inline void PrintTo(const Value& value, std::ostream* out) { *out << value.toJSON(); }
}

namespace workflowdemo {

constexpr const char* leaveTpl = "c98703df-ae5a-50a8-9de6-64ec248d0157";
constexpr const char* purchaseTpl = "0af182eb-5fc9-5753-b019-5d6cb3107e33";
constexpr const char* expenseTpl = "83968ca8-1c62-56a9-bbc3-855097c98400";
constexpr const char* salesManagerPosition = "f133d0eb-4b06-5939-bdbd-dce9ed353f9c";
constexpr const char* hrPosition = "1daacaa9-0e9e-5885-81d3-9a3b4962db3b";
constexpr const char* generalManagerPosition = "0f6e380a-ddc8-5ac4-94ef-292ae4420322";

// The names of the demonstration users (users.json), as the log-on answers them and the approval
// history names those who acted.
inline const char* userName(const std::string& login)
{
    static const std::pair<const char*, const char*> names[] = { { "zhangwei", "张伟" }, { "lina", "李娜" }, { "wangqiang", "王强" },
        { "liuyang", "刘洋" }, { "chenjing", "陈静" }, { "zhaomin", "赵敏" } };
    for (auto& [name, shown] : names) {
        if (login == name)
            return shown;
    }
    // An unknown login gives an empty text, not null, so logOnAs() can build a Value from any
    // result.
    return "";
}

}

// The outcome of one asynchronous call. Nothing sets called back to false, so each call needs a
// fresh object: with a used one, run() would find its condition already met.
struct Completion {
    bool called { false };
    bool success { false };
    qx::Value message;

    // The closure holds a bare pointer to this object, which must therefore stay in place, neither
    // moved nor destroyed, until the block has run.
    QXWFDataProcessor::WFFinishedBlock block()
    {
        return [this](const QXOutcome& outcome) {
            called = true;
            success = outcome.success();
            message = outcome.message();
        };
    }
};

// Records the names of the workflow notifications in the order they are posted, with their objects.
class WorkflowNotices {
public:
    WorkflowNotices()
    {
        for (const char* name : { "WFDataSavedDone", "WFDataSubmitDone", "updateWorkFlow", "deleteWFInstance" }) {
            m_tokens.push_back(qx::NotificationCenter::defaultCenter().addObserver(name, [this](const qx::Notification& notice) {
                posted.push_back(notice.name);
                objects.push_back(notice.value);
            }));
        }
    }
    // The observers capture this object, so they have to be removed before it goes.
    ~WorkflowNotices()
    {
        for (auto token : m_tokens)
            qx::NotificationCenter::defaultCenter().removeObserver(token);
    }

    // Filled in step with objects: posted[1] and objects[1] belong to the same notification, the
    // second one received.
    std::vector<std::string> posted;
    std::vector<qx::Value> objects;

private:
    std::vector<uint64_t> m_tokens;
};

class WorkflowServerTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        installFormModelRecordFactories();
    }

    void TearDown() override
    {
        // Waits before the base class takes its fixture down, so that field rules do not run on
        // into the teardown. The expectation is not fatal: the base teardown follows even after a
        // timeout.
        EXPECT_TRUE(QXRuleQueue::shared().waitUntilIdle(120)) << "the field rules were still at work after 120 s";
        ServerTest::TearDown();
    }

    // Logs a user on: the server's new session cookie replaces the earlier user's. The session user
    // bears the name the log-on screen gives it from the answer.
    void logOnAs(const std::string& user)
    {
        logOn(user, devserver::DevServer::demoPassword);
        session->currentUser()->setUserRealName(qx::Value(workflowdemo::userName(user)));
    }

    // True if the block fired within the wait; whether the call succeeded is left to the caller to
    // check. The answer is taken before settle(), so a block that first fires while settling still
    // counts as not arrived.
    bool run(Completion& done)
    {
        bool arrived = waitFor([&] { return done.called; }, 120);
        settle();
        return arrived;
    }

    std::shared_ptr<QXWFDataProcessor> listProcessor(const char* tplId, qx::Value defaultQueryKey = qx::Value())
    {
        auto processor = QXWFDataProcessor::create();
        processor->setWFTplId(tplId);
        processor->setDefaultQueryKey(defaultQueryKey);
        Completion done;
        processor->loadWFInstanceListDataWithFinishedBlock(done.block());
        EXPECT_TRUE(run(done));
        EXPECT_TRUE(done.success) << done.message.description();
        return processor;
    }

    // Opens an instance as the instance screen does (nothing for a new one) and loads its main form
    // into a form processor linked to the main data object, as the data object tab does.
    std::shared_ptr<QXWFDataProcessor> openInstance(const char* tplId, const std::shared_ptr<QXWFListCellModel>& item,
        std::shared_ptr<QXWFDataProcessor> processor = nullptr)
    {
        // A processor passed in is used again with the template it already has; tplId then plays
        // no part.
        if (!processor) {
            processor = QXWFDataProcessor::create();
            processor->setWFTplId(tplId);
        }
        if (item) {
            processor->setWfTitle(item->title());
            processor->setCurrentNodeId(item->currentNodeId());
            processor->setWfInstanceId(item->Id());
        } else {
            // A reused processor may still carry the title, node and id of the instance opened
            // before, so a new instance clears all three.
            processor->setWfTitle(qx::Value());
            processor->setCurrentNodeId(qx::Value());
            processor->setWfInstanceId(qx::Value());
        }
        Completion done;
        processor->loadWFDataWithFinishedBlock(done.block());
        EXPECT_TRUE(run(done));
        EXPECT_TRUE(done.success) << done.message.description();
        if (auto main = processor->mainFormDataInstance())
            linkMainForm(*main);
        return processor;
    }

    std::shared_ptr<QXFormDataProcessor> linkMainForm(QXWFDataInstanceModel& main)
    {
        auto form = QXFormDataProcessor::create();
        form->setFormTplId(main.objTplId());
        // Without a record the form gets no instance id and is loaded from its template id alone.
        if (main.hasRecord())
            form->setFormInstanceId(main.objDataInstanceId());
        auto rights = std::make_shared<QXRoleActionModel>();
        rights->setFormU(true);
        form->setObjRoleActionModel(rights);
        Completion loaded;
        form->loadFormDataWithFinishedBlock([&](const QXOutcome& outcome) {
            loaded.called = true;
            loaded.success = outcome.success();
            loaded.message = outcome.message();
        });
        EXPECT_TRUE(run(loaded));
        EXPECT_TRUE(loaded.success) << loaded.message.description();
        // Field rules may still be at work once the load has answered; the form is linked only
        // after they had time to finish.
        EXPECT_TRUE(QXRuleQueue::shared().waitUntilIdle(120)) << "the field rules were still at work after 120 s";
        main.setObjData(form);
        m_forms.push_back(form);
        return form;
    }

    // The first row with this id, or null. Check the result before passing it on: openInstance()
    // takes null as a request for a new instance.
    std::shared_ptr<QXWFListCellModel> item(const QXWFDataProcessor& processor, const std::string& id)
    {
        for (auto& candidate : processor.listModelArray()) {
            if (candidate->Id().stringValue() == id)
                return candidate;
        }
        return nullptr;
    }

    // Needs a processor whose main form is already linked. An unknown field name ends only this
    // function with a fatal failure; the calling test goes on unless it checks for that.
    void setField(QXWFDataProcessor& processor, const std::string& fieldName, const char* value)
    {
        auto form = processor.mainFormDataInstance()->objFormData();
        auto found = form->formDicWithFieldName()->find(fieldName);
        ASSERT_NE(found, form->formDicWithFieldName()->end()) << fieldName;
        found->second->setValue(qx::Value(value));
        // Setting a value can set off field rules, so the caller reads the form only after their
        // results are in.
        EXPECT_TRUE(QXRuleQueue::shared().waitUntilIdle(120)) << "the field rules were still at work after 120 s";
    }

    std::vector<std::string> actions() const
    {
        std::vector<std::string> names;
        for (auto& request : server.requests())
            names.push_back(request.action);
        return names;
    }

    devserver::LoggedRequest last(const std::string& action)
    {
        auto requests = server.requestsForAction(action);
        EXPECT_FALSE(requests.empty()) << action;
        // A function that returns a value cannot use ASSERT, so the empty case is handled here:
        // back() on an empty list would be undefined.
        return requests.empty() ? devserver::LoggedRequest() : requests.back();
    }

    static qx::Value json(const std::string& text) { return qx::Value::fromJSON(text); }

private:
    // Keeps every linked form alive as long as the fixture, whether or not the test holds on to
    // the returned pointer.
    std::vector<std::shared_ptr<QXFormDataProcessor>> m_forms;
};
