#pragma once

#include "foundation/QXBaseModel.h"
#include "me/QXArticleType.h"

#include <optional>
#include <string>
#include <string_view>

namespace qx {
class StyleBook;
}

// One row of the article list: an article's title, publication and approval state, its latest
// change, whether the user has read it, and the row's layout. The description is a text in the
// row markup: "<T>…</T>" encloses a label, "<R>…</R>" a warning, and the rest is body text. It is
// built from the state when the server sends none, and marking the article read turns its
// "<R>未读</R>" warning into "已读".
class QXArticleListCellModel : public QXBaseModel {
public:
    static constexpr const char* timeFormat = "yyyy/MM/dd HH:mm:ss";
    static constexpr const char* unreadMarkup = "<R>未读</R>";

    struct CellHeight {
        double titleHeight { 0 };
        double detailsHeight { 0 };
        double height { 0 };
    };

    // Fills the fields, reads the type code, builds the description when the item brought none
    // and computes the row layout for the main screen's width.
    void initWithDicData(const qx::Value& dic) override;

    // The description of the item's state and latest change, in the row markup.
    std::string getDetailString() const;
    // The styles of the row markup: body text and labels grey (labels darker while unread),
    // warnings red.
    static qx::StyleBook styleBook(bool read);
    // The markup without its tags and with its entities read, as the row shows it.
    static std::string plainTextOfMarkup(std::string_view markup);

    const qx::Value& Id() const { return m_Id; }
    const qx::Value& title() const { return m_title; }
    const qx::Value& creatorName() const { return m_creatorName; }
    const qx::Value& isPost() const { return m_isPost; }
    const qx::Value& postTime() const { return m_postTime; }
    const qx::Value& modifier() const { return m_modifier; }
    const qx::Value& modifyTime() const { return m_modifyTime; }
    const qx::Value& approver() const { return m_approver; }
    const qx::Value& approveTime() const { return m_approveTime; }
    const qx::Value& isApproved() const { return m_isApproved; }
    // None for a code the list does not know.
    std::optional<QXArticleType> type() const { return m_type; }
    // None when the server did not say.
    const qx::Value& isReaded() const { return m_isReaded; }
    bool hasBeenRead() const { return m_isReaded.boolValue(); }
    // Marking the article read rewrites the description's warning; the heights stay.
    void setIsReaded(bool);
    const std::string& details() const { return m_details; }
    const CellHeight& cellHeight() const { return m_cellHeight; }
    double height() const { return m_cellHeight.height; }

    const QXModelFieldTable& fieldTable() const override;

private:
    qx::Value m_Id;
    qx::Value m_title;
    qx::Value m_creatorName;
    qx::Value m_isPost;
    qx::Value m_postTime;
    qx::Value m_modifier;
    qx::Value m_modifyTime;
    qx::Value m_approver;
    qx::Value m_approveTime;
    qx::Value m_isApproved;
    std::optional<QXArticleType> m_type;
    qx::Value m_isReaded;
    std::string m_details;
    CellHeight m_cellHeight;
};
