#pragma once

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <string>

// The comment thread ("沟通") of one workflow instance, presented modally. This is the least the
// workflow screens need until the thread itself is built: the screen with its title and the ids of
// the commented instance, which closes itself and then tells every list that the comments were read
// ("haveReadCommentMessage"), so the lists bring their counts up to date.
class QXCommentViewController : public qx::ViewController {
public:
    std::string className() const override { return "QXCommentViewController"; }

    void viewDidLoad() override;
    void close();

    const qx::Value& objTplId() const { return m_objTplId; }
    void setObjTplId(qx::Value value) { m_objTplId = std::move(value); }
    const qx::Value& objInstanceId() const { return m_objInstanceId; }
    void setObjInstanceId(qx::Value value) { m_objInstanceId = std::move(value); }

private:
    qx::Value m_objTplId;
    qx::Value m_objInstanceId;
};
