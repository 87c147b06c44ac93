#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>

namespace qx {
class ImageView;
}
class QXLabel;
class QXMenuCellModel;

// One slot of the main-menu grid: a round icon with the item's title below it. The slot turns
// grey while a finger is on it and opens its item when the finger is lifted; a touch the table
// takes over for scrolling opens nothing. An empty slot shows nothing and opens nothing.
class QXMenuCellView : public qx::View {
public:
    using MenuClickedBlock = std::function<void(const std::shared_ptr<QXMenuCellModel>&)>;

    explicit QXMenuCellView(const qx::Rect& frame);
    ~QXMenuCellView() override;

    std::string className() const override { return "QXMenuCellView"; }

    void refreshWithMenuCellModel(const std::shared_ptr<QXMenuCellModel>&);

    std::shared_ptr<qx::ImageView> menuImage() const { return m_menuImage; }
    std::shared_ptr<QXLabel> titleLabel() const { return m_titleLabel; }
    std::shared_ptr<QXMenuCellModel> menuModel() const { return m_menuModel.lock(); }
    const MenuClickedBlock& menuClickedBlock() const { return m_menuClickedBlock; }
    void setMenuClickedBlock(MenuClickedBlock block) { m_menuClickedBlock = std::move(block); }

    void touchesBegan(const qx::TouchList&) override;
    void touchesCancelled(const qx::TouchList&) override;
    void touchesEnded(const qx::TouchList&) override;

private:
    std::shared_ptr<qx::ImageView> m_menuImage;
    std::shared_ptr<QXLabel> m_titleLabel;
    std::weak_ptr<QXMenuCellModel> m_menuModel;
    MenuClickedBlock m_menuClickedBlock;
};
