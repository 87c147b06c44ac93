#pragma once

#include "foundation/QXBaseModel.h"

class QXMeViewController;

// One row of the personal tab: an entry that runs an operation of the page when tapped, or a grey
// gap between groups of entries. The page fills its rows itself; nothing comes from the server.
class QXMeListDataModel : public QXBaseModel {
public:
    using Selector = void (QXMeViewController::*)();

    static constexpr double entryHeight = 45;
    static constexpr double separatorHeight = 20;

    const qx::Value& title() const { return m_title; }
    void setTitle(qx::Value value) { m_title = std::move(value); }
    const qx::Value& imageName() const { return m_imageName; }
    void setImageName(qx::Value value) { m_imageName = std::move(value); }
    Selector selector() const { return m_selector; }
    void setSelector(Selector selector) { m_selector = selector; }
    bool isForSeparator() const { return m_isForSeparator; }
    void setIsForSeparator(bool value) { m_isForSeparator = value; }
    double height() const { return m_height; }
    void setHeight(double value) { m_height = value; }
    bool lastInGroup() const { return m_lastInGroup; }
    void setLastInGroup(bool value) { m_lastInGroup = value; }
    bool showDetails() const { return m_showDetails; }
    void setShowDetails(bool value) { m_showDetails = value; }

    const QXModelFieldTable& fieldTable() const override;

private:
    qx::Value m_title;
    qx::Value m_imageName;
    Selector m_selector { nullptr };
    bool m_isForSeparator { false };
    double m_height { entryHeight };
    bool m_lastInGroup { false };
    bool m_showDetails { true };
};
