#pragma once

#include "platform/ui/View.h"

#include <memory>

namespace qx {
class Button;
class Label;
}

// One item of the share panel, 60 × 85 points: a rounded picture button above its title.
class QXShareItemView : public qx::View {
public:
    static std::shared_ptr<QXShareItemView> create(const qx::Rect&);
    explicit QXShareItemView(const qx::Rect&);
    ~QXShareItemView() override;

    std::string className() const override { return "QXShareItemView"; }

    const std::shared_ptr<qx::Button>& button() const { return m_button; }
    const std::shared_ptr<qx::Label>& titleLabel() const { return m_titleLabel; }

private:
    void build();

    std::shared_ptr<qx::Button> m_button;
    std::shared_ptr<qx::Label> m_titleLabel;
};
