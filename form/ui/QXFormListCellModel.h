#pragma once

#include "foundation/QXBaseModel.h"
#include "platform/gfx/Image.h"

#include <functional>
#include <memory>

// One row of a form instance list, as the list screen shows it: the instance's id, its creation time
// and status, and the row as the server sent it, whose other keys are the list's columns.
class QXFormListCellModel : public QXBaseModel {
public:
    // Keeps the whole row besides filling the named fields.
    void initWithDicData(const qx::Value& dic) override;

    const qx::Value& Id() const { return m_Id; }
    void setId(qx::Value value) { m_Id = std::move(value); }
    const qx::Value& createTime() const { return m_createTime; }
    void setCreateTime(qx::Value value) { m_createTime = std::move(value); }
    const qx::Value& status() const { return m_status; }
    void setStatus(qx::Value value) { m_status = std::move(value); }
    const qx::Value& rowDic() const { return m_rowDic; }
    // The creator's names, possibly several parts joined by "-", and user id.
    const qx::Value& creatorName() const { return m_creatorName; }
    const qx::Value& creator() const { return m_creator; }
    const qx::Value& title() const { return m_title; }
    // The instance is submitted (isValid) or locked (isBlock); read as booleans, absent as false.
    const qx::Value& isValid() const { return m_isValid; }
    void setIsValid(qx::Value value) { m_isValid = std::move(value); }
    const qx::Value& isBlock() const { return m_isBlock; }
    void setIsBlock(qx::Value value) { m_isBlock = std::move(value); }
    const qx::Image& creatorPortraitImage() const { return *m_creatorPortraitImage; }
    void setCreatorPortraitImage(qx::Image image) { *m_creatorPortraitImage = std::move(image); }

    // Loads the creator's portrait, keeps it, then calls the block on the main thread.
    void getCreatorPortraitImageWithWidth(double width, std::function<void()> finishedBlock);

    const QXModelFieldTable& fieldTable() const override;

private:
    qx::Value m_Id;
    qx::Value m_createTime;
    qx::Value m_status;
    qx::Value m_rowDic;
    qx::Value m_creatorName;
    qx::Value m_creator;
    qx::Value m_title;
    qx::Value m_isValid;
    qx::Value m_isBlock;
    // Held apart from the row, so a portrait that arrives after the list dropped the row has
    // somewhere to go.
    std::shared_ptr<qx::Image> m_creatorPortraitImage { std::make_shared<qx::Image>() };
};
