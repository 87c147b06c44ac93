#pragma once

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>

namespace qx {
class Label;
}

// The participants of one comment thread ("getCommentActors"), presented modally for a choice:
// a mention, a call, a text message or a mail; the caller's title says which. A tapped row closes
// the chooser and, once it has gone, hands the participant's record ("UserName", "UserId",
// "PositionId", as the server gave it) to the block. The close button hands nothing back. With
// nobody to choose, a notice under the bar says so (once, and only until rows arrive).
class QXChooseCommentActorViewController : public qx::ViewController {
public:
    static constexpr const char* emptyNotice = "    暂时没有其他人参与了沟通";
    static constexpr double rowHeight = 60;

    using ChooseDoneBlock = std::function<void(const qx::Value& actor)>;

    QXChooseCommentActorViewController();
    ~QXChooseCommentActorViewController() override;

    std::string className() const override { return "QXChooseCommentActorViewController"; }

    const qx::Value& objTplId() const { return m_objTplId; }
    void setObjTplId(qx::Value value) { m_objTplId = std::move(value); }
    const qx::Value& objInstanceId() const { return m_objInstanceId; }
    void setObjInstanceId(qx::Value value) { m_objInstanceId = std::move(value); }
    void setChooseDoneBlock(ChooseDoneBlock block) { m_chooseDoneBlock = std::move(block); }
    bool haveLoad() const { return m_haveLoad; }
    const qx::Value& actors() const { return m_actors; }
    // The notice shown while nobody is listed, or none.
    std::shared_ptr<qx::Label> emptyNoticeLabel() const { return m_emptyNoticeLabel; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override { return rowHeight; }
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;

private:
    void loadActors();
    void updateEmptyNotice();

    qx::Value m_objTplId;
    qx::Value m_objInstanceId;
    ChooseDoneBlock m_chooseDoneBlock;
    bool m_haveLoad { false };
    qx::Value m_actors;
    std::shared_ptr<qx::Label> m_emptyNoticeLabel;
};
