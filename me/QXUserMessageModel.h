#pragma once

#include "foundation/QXBaseModel.h"

// What a row of the user information page shows.
enum class UserMessageType {
    Position = 0,
    Mobile = 1,
    EMail = 2,
    PasswordChange = 3,
};

// One row of the user information page, or a grey gap between groups of rows. The page builds its
// rows from the user's information; nothing is read from the server into this record directly.
class QXUserMessageModel : public QXBaseModel {
public:
    static constexpr double rowHeight = 50;
    static constexpr double separatorHeight = 30;

    UserMessageType messageType() const { return m_messageType; }
    void setMessageType(UserMessageType type) { m_messageType = type; }
    const std::string& caption() const { return m_caption; }
    void setCaption(std::string value) { m_caption = std::move(value); }
    const std::string& value() const { return m_value; }
    void setValue(std::string value) { m_value = std::move(value); }
    bool isEditing() const { return m_isEditing; }
    void setIsEditing(bool value) { m_isEditing = value; }
    double height() const { return m_height; }
    void setHeight(double value) { m_height = value; }
    bool isForSeparator() const { return m_isForSeparator; }
    void setIsForSeparator(bool value) { m_isForSeparator = value; }

    const QXModelFieldTable& fieldTable() const override;

private:
    UserMessageType m_messageType { UserMessageType::Position };
    std::string m_caption;
    std::string m_value;
    bool m_isEditing { false };
    double m_height { rowHeight };
    bool m_isForSeparator { false };
};
