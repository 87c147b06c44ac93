#pragma once

#include "platform/base/Value.h"
#include "platform/ui/TableViewCell.h"

#include <memory>

namespace qx {
class ImageView;
class Label;
}

// A participant row of the mention chooser: a round portrait and the participant's name.
class QXCommentActorsTableViewCell : public qx::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "commentActorsCell";

    QXCommentActorsTableViewCell();
    ~QXCommentActorsTableViewCell() override;

    std::string className() const override { return "QXCommentActorsTableViewCell"; }

    // Shows the name, then the portrait once it arrives (a row reused meanwhile keeps its own).
    void refreshWithActorInfo(const qx::Value& actor);

    const std::shared_ptr<qx::ImageView>& portraitImageView() const { return m_portraitImageView; }
    const std::shared_ptr<qx::Label>& actorNameLabel() const { return m_actorNameLabel; }

private:
    std::shared_ptr<qx::ImageView> m_portraitImageView;
    std::shared_ptr<qx::Label> m_actorNameLabel;
    qx::Value m_actor;
};
