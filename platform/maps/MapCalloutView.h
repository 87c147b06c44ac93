#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace qx {

class Label;

// The map's own bubble above a selected annotation: its title, and its subtitle in grey below,
// on a white rounded card.
class MapCalloutView : public View {
public:
    static std::shared_ptr<MapCalloutView> create(const std::string& title, const std::string& subtitle);
    std::string className() const override { return "MapCalloutView"; }

    std::string title() const;
    std::string subtitle() const;

private:
    MapCalloutView() = default;
    void build(const std::string& title, const std::string& subtitle);

    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<Label> m_subtitleLabel;
};

} // namespace qx
