#pragma once

#include "foundation/QXBaseModel.h"
#include "platform/gfx/Image.h"

#include <functional>
#include <memory>
#include <string>

// The heights of one list row, in points.
struct FormListCellHeight {
    double titleHeight { 0 };
    double detailsHeight { 0 };
    double height { 0 };
};

// One form instance of a list: made from a row of the server's instance list, a followed item or
// the link data of a report cell, and handed on with the instance to the form screen and to a
// list's choose block. It prepares its own display: the marked-up details ("T" captions, "R" red
// parts, the rest "body") and the row heights.
class QXFormListCellModel : public QXBaseModel {
public:
    // Fills the fields, keeps the whole row, builds the details unless the row carried them, measures
    // the heights, and only then gives an absent title its placeholder.
    void initWithDicData(const qx::Value& dic) override;

    const qx::Value& Id() const { return m_Id; }
    void setId(qx::Value value) { m_Id = std::move(value); }
    const qx::Value& title() const { return m_title; }
    void setTitle(qx::Value value) { m_title = std::move(value); }
    // The instance is submitted (isValid) or locked (isBlock): numbers or booleans, absent as false.
    const qx::Value& isValid() const { return m_isValid; }
    void setIsValid(qx::Value value) { m_isValid = std::move(value); }
    const qx::Value& isBlock() const { return m_isBlock; }
    void setIsBlock(qx::Value value) { m_isBlock = std::move(value); }
    // The creator's user id and name; a name may be several parts joined by "-".
    const qx::Value& creator() const { return m_creator; }
    const qx::Value& creatorName() const { return m_creatorName; }
    const qx::Value& createTime() const { return m_createTime; }
    void setCreateTime(qx::Value value) { m_createTime = std::move(value); }
    const qx::Value& modifyByName() const { return m_modifyByName; }
    const qx::Value& modifyTime() const { return m_modifyTime; }
    const qx::Value& status() const { return m_status; }
    void setStatus(qx::Value value) { m_status = std::move(value); }
    const qx::Value& details() const { return m_details; }
    const qx::Value& rowDic() const { return m_rowDic; }
    const FormListCellHeight& cellHeight() const { return m_cellHeight; }
    double height() const { return m_cellHeight.height; }

    // NO when made; the list sets YES when the row is opened, and it never goes back.
    bool isReaded() const { return m_isReaded; }
    void setIsReaded(bool value) { m_isReaded = value; }

    const qx::Image& creatorPortraitImage() const { return *m_creatorPortraitImage; }
    void setCreatorPortraitImage(qx::Image image) { *m_creatorPortraitImage = std::move(image); }
    // Loads the creator's portrait, keeps it, then calls the block on the main thread.
    void getCreatorPortraitImageWithWidth(double width, std::function<void()> finishedBlock);

    // The row's flag as a truth value: a non-zero number or a true boolean; absent or null is false.
    static bool flagIsSet(const qx::Value&);
    // The last "-"-separated part of a name; an absent name gives the empty text.
    static std::string lastNamePart(const qx::Value& name);
    // Builds the details markup; every server text in it is escaped, so none becomes a tag.
    std::string makeDetails() const;

    const QXModelFieldTable& fieldTable() const override;

private:
    qx::Value m_Id;
    qx::Value m_title;
    qx::Value m_isValid;
    qx::Value m_isBlock;
    qx::Value m_creator;
    qx::Value m_creatorName;
    qx::Value m_createTime;
    qx::Value m_modifyByName;
    qx::Value m_modifyTime;
    qx::Value m_status;
    qx::Value m_details;
    qx::Value m_rowDic;
    FormListCellHeight m_cellHeight;
    bool m_isReaded { false };
    // Held apart from the row, so a portrait that arrives after the list dropped the row has
    // somewhere to go.
    std::shared_ptr<qx::Image> m_creatorPortraitImage { std::make_shared<qx::Image>() };
};
