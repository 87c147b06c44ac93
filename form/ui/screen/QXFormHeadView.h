#pragma once

#include "platform/ui/Control.h"

#include <memory>

class QXFormDataGroupModel;
namespace qx {
class Label;
}

// The header of a named field group: a full-width control with a fold glyph and the group name;
// touching it folds or unfolds the group. Its tag is the section it heads.
class QXFormHeadView : public qx::Control {
public:
    static constexpr double height = 30;
    // The glyphs of the icon font: an open and a folded group.
    static constexpr const char* openGlyph = "\xee\x98\x82"; // U+E602
    static constexpr const char* foldedGlyph = "\xee\x98\x83"; // U+E603

    explicit QXFormHeadView(const qx::Rect& frame);
    ~QXFormHeadView() override;

    std::string className() const override { return "QXFormHeadView"; }

    void refreshUIWithModle(const QXFormDataGroupModel&);
    std::shared_ptr<qx::Label> groupNameLabel();
    void layoutSubviews() override;

private:
    std::shared_ptr<qx::Label> m_groupNameLabel;
    std::shared_ptr<qx::View> m_bottomLine;
};
