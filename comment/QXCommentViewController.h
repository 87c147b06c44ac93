#pragma once

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

class QXCommentThread;
namespace qx {
class ManagedObjectContext;
}

// The comment thread ("沟通") of one workflow instance, presented modally by the workflow instance
// screen through the screen registry. It runs a QXCommentThread and lists its messages, oldest
// first and the ones being sent last: time, sender and content (a text, "[图片]" or "[语音]"), with
// a failed message's resend on a tap. Closing saves the cache and tells every list that the
// comments were read ("haveReadCommentMessage"); with messages unsent it asks first.
class QXCommentViewController : public qx::ViewController {
public:
    static constexpr const char* reuseIdentifier = "commentMessageCell";

    QXCommentViewController();
    ~QXCommentViewController() override;

    std::string className() const override { return "QXCommentViewController"; }

    void viewDidLoad() override;
    // The close button: asks first when messages are unsent, then closes.
    void backAction();
    // Closes at once: saves the cache, tells the lists, dismisses the screen.
    void close();

    const qx::Value& objTplId() const { return m_objTplId; }
    void setObjTplId(qx::Value value) { m_objTplId = std::move(value); }
    const qx::Value& objInstanceId() const { return m_objInstanceId; }
    void setObjInstanceId(qx::Value value) { m_objInstanceId = std::move(value); }
    // The local store's context, which the application hands over when it opens the screen.
    void setManagedObjectContext(std::shared_ptr<qx::ManagedObjectContext> context) { m_context = std::move(context); }
    const std::shared_ptr<QXCommentThread>& thread() const { return m_thread; }

    // The line a message is listed with.
    static std::string summaryOfMessage(const class CommentChatMessage&);

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;

private:
    void reloadList(bool animated);

    qx::Value m_objTplId;
    qx::Value m_objInstanceId;
    std::shared_ptr<qx::ManagedObjectContext> m_context;
    std::shared_ptr<QXCommentThread> m_thread;
    bool m_closing { false };
};
