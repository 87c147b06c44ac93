#pragma once

#include "platform/media/PhotoAsset.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <vector>

namespace qx {

class TableView;

// The album picker for several photos: the album's photos in a list with their thumbnails; a tap
// marks or unmarks one, up to the maximum; "完成" hands back the marked photos in album order,
// "取消" says the user cancelled. The picker does not close itself; its caller closes it.
class AlbumPickerViewController : public ViewController {
public:
    std::string className() const override { return "AlbumPickerViewController"; }

    static constexpr const char* limitMessageFormat = "最多只能选择%d张照片";

    void setMaximumNumberOfSelection(int maximum) { m_maximum = maximum; }
    int maximumNumberOfSelection() const { return m_maximum; }
    void setPickedBlock(std::function<void(const std::vector<std::shared_ptr<PhotoAsset>>&)> block) { m_picked = std::move(block); }
    void setCancelledBlock(std::function<void()> block) { m_cancelled = std::move(block); }

    void viewDidLoad() override;

    const std::vector<std::shared_ptr<PhotoAsset>>& assets() const { return m_assets; }
    const std::vector<bool>& marks() const { return m_marks; }
    // As a tap on the row does; false when the maximum is reached (the limit notice is shown).
    bool toggle(size_t index);
    void done();
    void cancel();
    // The notice last shown for the limit, for scripts and tests.
    const std::string& lastNotice() const { return m_lastNotice; }

    long tableViewNumberOfRowsInSection(TableView&, long section) override;
    std::shared_ptr<TableViewCell> tableViewCellForRow(TableView&, const IndexPath&) override;
    void tableViewDidSelectRow(TableView&, const IndexPath&) override;

private:
    int markedCount() const;
    void updateTitle();

    int m_maximum { 9 };
    std::vector<std::shared_ptr<PhotoAsset>> m_assets;
    std::vector<bool> m_marks;
    std::shared_ptr<TableView> m_tableView;
    std::function<void(const std::vector<std::shared_ptr<PhotoAsset>>&)> m_picked;
    std::function<void()> m_cancelled;
    std::string m_lastNotice;
};

} // namespace qx
