#pragma once

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qx {

class SwipeGestureRecognizer;
class TableViewDataSource;
class TableViewDelegate;

enum class TableViewStyle { Plain, Grouped };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };

// Rows in sections, asked of a data source and placed one under the other: the table header, then
// per section its header, rows and footer, then the table footer. Only the rows in view have
// cells; a cell that scrolls away goes back to the pool of its reuse identifier. Plain tables keep
// the header of the section at the top in view while its rows pass under it.
class TableView : public ScrollView {
public:
    static constexpr double defaultRowHeight = 44;

    explicit TableView(const Rect& frame = {}, TableViewStyle = TableViewStyle::Plain);
    ~TableView() override;

    std::string className() const override { return "TableView"; }
    TableViewStyle style() const { return m_style; }

    std::shared_ptr<TableViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<TableViewDataSource>);
    // The delegate is the scroll view's delegate too.
    std::shared_ptr<TableViewDelegate> tableDelegate() const { return m_tableDelegate.lock(); }
    void setTableDelegate(std::weak_ptr<TableViewDelegate>);

    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double);
    double sectionHeaderHeight() const { return m_sectionHeaderHeight; }
    void setSectionHeaderHeight(double);
    double sectionFooterHeight() const { return m_sectionFooterHeight; }
    void setSectionFooterHeight(double);
    TableViewCellSeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorStyle(TableViewCellSeparatorStyle);
    Color separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(const Color&);
    EdgeInsets separatorInset() const { return m_separatorInset; }
    void setSeparatorInset(const EdgeInsets&);
    std::shared_ptr<View> tableHeaderView() const { return m_tableHeaderView; }
    void setTableHeaderView(std::shared_ptr<View>);
    std::shared_ptr<View> tableFooterView() const { return m_tableFooterView; }
    void setTableFooterView(std::shared_ptr<View>);
    std::shared_ptr<View> backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<View>);

    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    bool allowsMultipleSelection() const { return m_allowsMultipleSelection; }
    void setAllowsMultipleSelection(bool allows) { m_allowsMultipleSelection = allows; }
    bool allowsSelectionDuringEditing() const { return m_allowsSelectionDuringEditing; }
    void setAllowsSelectionDuringEditing(bool allows) { m_allowsSelectionDuringEditing = allows; }
    bool allowsMultipleSelectionDuringEditing() const { return m_allowsMultipleSelectionDuringEditing; }
    void setAllowsMultipleSelectionDuringEditing(bool allows) { m_allowsMultipleSelectionDuringEditing = allows; }

    bool isEditing() const { return m_editing; }
    void setEditing(bool editing, bool animated = false);

    // Reuse.
    using CellFactory = std::function<std::shared_ptr<TableViewCell>(const std::string& identifier)>;
    void registerCell(const std::string& identifier, CellFactory);
    // A pooled cell of the identifier (made ready for reuse), a new one from the registered
    // factory, or null.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier);

    // Data.
    void reloadData();
    void reloadRows(const std::vector<IndexPath>&, TableViewRowAnimation = TableViewRowAnimation::Automatic);
    void reloadSections(const std::vector<long>&, TableViewRowAnimation = TableViewRowAnimation::Automatic);
    void beginUpdates();
    void endUpdates();
    void insertRows(const std::vector<IndexPath>&, TableViewRowAnimation = TableViewRowAnimation::Automatic);
    void deleteRows(const std::vector<IndexPath>&, TableViewRowAnimation = TableViewRowAnimation::Automatic);
    void insertSections(const std::vector<long>&, TableViewRowAnimation = TableViewRowAnimation::Automatic);
    void deleteSections(const std::vector<long>&, TableViewRowAnimation = TableViewRowAnimation::Automatic);

    long numberOfSections();
    long numberOfRowsInSection(long section);

    // Geometry, in content coordinates. Rows whose delegate gives an estimated height stand in
    // with it until they come into view; then their height is asked, and the view keeps its first
    // row in place, or stays at the content's end when it showed the end.
    Rect rectForSection(long section);
    Rect rectForRow(const IndexPath&);
    Rect rectForHeaderInSection(long section);
    Rect rectForFooterInSection(long section);
    std::optional<IndexPath> indexPathForRowAtPoint(const Point&);
    std::vector<IndexPath> indexPathsForRowsInRect(const Rect&);
    // Asks the heights of the estimated rows within `height` of the content's end, as the end
    // moves with them, so that an offset taken from the content's size then shows the end as it is.
    void measureRowsAtEnd(double height);
    // How many rows still stand in with an estimated height.
    long estimatedRowCount() const { return m_estimatedRows; }

    // Cells in view.
    std::shared_ptr<TableViewCell> cellForRow(const IndexPath&);
    std::vector<std::shared_ptr<TableViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    std::optional<IndexPath> indexPathForCell(const TableViewCell&) const;
    std::shared_ptr<View> headerViewForSection(long section);
    std::shared_ptr<View> footerViewForSection(long section);

    // Selection.
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const;
    // Programmatic selection tells the delegate nothing, as on the device.
    void selectRow(const IndexPath&, bool animated, TableViewScrollPosition);
    void deselectRow(const IndexPath&, bool animated);
    void scrollToRow(const IndexPath&, TableViewScrollPosition, bool animated);

    // Swipe to delete: shows the row's delete button, as a left swipe over it does.
    bool showDeleteConfirmation(const IndexPath&);
    void hideDeleteConfirmation();
    std::optional<IndexPath> indexPathShowingDeleteConfirmation() const { return m_deleteConfirmationRow; }

    void layoutSubviews() override;
    void touchesBegan(const TouchList&) override;
    void touchesMoved(const TouchList&) override;
    void touchesEnded(const TouchList&) override;
    void touchesCancelled(const TouchList&) override;

protected:
    void contentOffsetDidChange() override;
    void boundsSizeDidChange(const Size&) override;

private:
    struct Section {
        double top { 0 };
        double headerHeight { 0 };
        double footerHeight { 0 };
        std::vector<double> rowTops;
        std::vector<double> rowHeights;
        // Whether the row's height is its delegate's estimate.
        std::vector<char> rowEstimated;
        double height { 0 };
    };

    void ensureGeometry();
    void computeGeometry();
    // Places the sections and rows one under the other again, after heights changed.
    void placeRows();
    struct Measured {
        bool any { false };
        // The change of the content's height.
        double change { 0 };
    };
    // Asks the heights of the estimated rows in a rect of the content.
    Measured measureRowsInRect(const Rect&);
    // Asks the heights of the estimated rows in view, keeping the view's first row in place or the
    // view at the content's end.
    void measureRowsInView();
    void tile();
    void recycle(const IndexPath&);
    std::shared_ptr<TableViewCell> makeCell(const IndexPath&);
    void configureCell(TableViewCell&, const IndexPath&);
    std::shared_ptr<View> makeHeaderOrFooter(long section, bool header);
    void dropAllCells();
    void applyUpdates();
    void userSelect(const IndexPath&);
    bool selectionAllowed() const;
    bool multipleSelection() const;
    void handleSwipe();

    TableViewStyle m_style;
    std::weak_ptr<TableViewDataSource> m_dataSource;
    std::weak_ptr<TableViewDelegate> m_tableDelegate;
    double m_rowHeight { defaultRowHeight };
    double m_sectionHeaderHeight;
    double m_sectionFooterHeight;
    TableViewCellSeparatorStyle m_separatorStyle { TableViewCellSeparatorStyle::SingleLine };
    Color m_separatorColor { Color::fromRGB255(200, 199, 204) };
    EdgeInsets m_separatorInset { 0, 15, 0, 0 };
    std::shared_ptr<View> m_tableHeaderView;
    std::shared_ptr<View> m_tableFooterView;
    std::shared_ptr<View> m_backgroundView;

    std::vector<Section> m_sections;
    bool m_geometryValid { false };
    long m_estimatedRows { 0 };
    uint64_t m_geometryGeneration { 0 };
    double m_tableHeaderHeight { 0 };
    std::map<IndexPath, std::shared_ptr<TableViewCell>> m_visibleCells;
    std::map<long, std::shared_ptr<View>> m_headers;
    std::map<long, std::shared_ptr<View>> m_footers;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> m_reusePool;
    std::map<std::string, CellFactory> m_factories;
    std::set<IndexPath> m_selected;

    struct PendingUpdate {
        enum class Kind { InsertRow, DeleteRow, InsertSection, DeleteSection } kind;
        IndexPath indexPath;
        long section;
    };
    int m_updateDepth { 0 };
    std::vector<PendingUpdate> m_pendingUpdates;

    std::shared_ptr<SwipeGestureRecognizer> m_swipe;
    std::optional<IndexPath> m_deleteConfirmationRow;
    std::optional<IndexPath> m_touchedRow;
    bool m_allowsSelection { true };
    bool m_allowsMultipleSelection { false };
    bool m_allowsSelectionDuringEditing { false };
    bool m_allowsMultipleSelectionDuringEditing { false };
    bool m_editing { false };
    bool m_tiling { false };
};

} // namespace qx
