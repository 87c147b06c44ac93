#pragma once

#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qx {
class TableView;
}

// The place list shared by both map services' location-amend screens: the current position as
// "[位置]" with its address, then the places around it from the gazetteer, nearest first. Choosing
// a row closes the screen and hands back "title#@(#subtitle#@)#"; "取消" closes it and says so.
class QXLocationAmendViewController : public qx::ViewController {
public:
    static constexpr const char* currentPositionTitle = "[位置]";
    static constexpr double searchRadius = 1000;

    void viewDidLoad() override;

    void setAmendDoneBlock(std::function<void(const std::string& amendedPlaceText)> block) { m_amendDoneBlock = std::move(block); }
    void setAmendCancelBlock(std::function<void()> block) { m_amendCancelBlock = std::move(block); }

    struct PlaceRow {
        std::string title;
        std::string subtitle;
    };
    const std::vector<PlaceRow>& places() const { return m_places; }
    // The text handed back for a row.
    static std::string amendedPlaceText(const PlaceRow&);
    // Chooses a row as a tap on it does.
    void choosePlace(size_t index);
    void cancel();

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;

private:
    void loadPlaces();

    std::shared_ptr<qx::TableView> m_tableView;
    std::vector<PlaceRow> m_places;
    std::function<void(const std::string&)> m_amendDoneBlock;
    std::function<void()> m_amendCancelBlock;
};
