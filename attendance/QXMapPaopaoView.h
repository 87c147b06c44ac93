#pragma once

#include "platform/ui/View.h"

#include <memory>

namespace qx {
class Label;
class MapAnnotation;
}

// The callout of a place on the address map: its title, then its address (as many lines as it
// needs), its latitude ("N") and its longitude ("E"), each under a thin line.
class QXMapPaopaoView : public qx::View {
public:
    // An empty view; create() builds the callout, which needs the view to be held already.
    QXMapPaopaoView();
    ~QXMapPaopaoView() override;
    static std::shared_ptr<QXMapPaopaoView> create();
    std::string className() const override { return "QXMapPaopaoView"; }

    // Shows the annotation's title, subtitle and coordinate; the frame follows the address's height.
    void refreshWithAnnotation(const qx::MapAnnotation&);

    const std::shared_ptr<qx::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<qx::Label>& addressLabel() const { return m_addressLabel; }
    const std::shared_ptr<qx::Label>& latitudeLabel() const { return m_latitudeLabel; }
    const std::shared_ptr<qx::Label>& longitudeLabel() const { return m_longitudeLabel; }
    const std::shared_ptr<qx::View>& lineView1() const { return m_lineView1; }
    const std::shared_ptr<qx::View>& lineView2() const { return m_lineView2; }

private:
    void build();

    std::shared_ptr<qx::Label> m_titleLabel;
    std::shared_ptr<qx::Label> m_addressCaptionLabel;
    std::shared_ptr<qx::Label> m_addressLabel;
    std::shared_ptr<qx::View> m_lineView1;
    std::shared_ptr<qx::Label> m_longitudeCaptionLabel;
    std::shared_ptr<qx::Label> m_longitudeLabel;
    std::shared_ptr<qx::View> m_lineView2;
    std::shared_ptr<qx::Label> m_latitudeCaptionLabel;
    std::shared_ptr<qx::Label> m_latitudeLabel;
};
