/*
 * Shows sections of rows in a scrolling view, with cells only for the rows in view.
 * computeGeometry() asks the data source and delegate for counts, heights and header views and
 * stores the positions; tile() compares the visible bounds with the cells present, recycles those
 * out of view and makes the missing ones. Setters that affect layout mark the geometry invalid,
 * and ensureGeometry() rebuilds it on next use. Estimated heights give way to measured ones as
 * rows come into view. Selection is stored by index path, apart from the cells, so it outlives
 * their recycling.
 */
#include "platform/ui/TableView.h"

#include "platform/ui/Label.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

#include <algorithm>

namespace qx {

TableView::TableView(const Rect& frame, TableViewStyle style)
    : ScrollView(frame)
    , m_style(style)
    , m_sectionHeaderHeight(style == TableViewStyle::Plain ? 22 : 18)
    , m_sectionFooterHeight(style == TableViewStyle::Plain ? 22 : 18)
{
    setAlwaysBounceVertical(true);
    setBackgroundColor(style == TableViewStyle::Plain ? Color::whiteColor() : Color::fromRGB255(239, 239, 244));
    m_swipe = std::make_shared<SwipeGestureRecognizer>();
    // Only a stroke to the left opens the delete button.
    m_swipe->setDirection(SwipeGestureRecognizer::Left);
    m_swipe->addAction([this](GestureRecognizer&) { handleSwipe(); });
    addGestureRecognizer(m_swipe);
}

TableView::~TableView() = default;

// Reloads at once, so the new data source is asked for its counts before this returns.
void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource)
{
    m_dataSource = std::move(dataSource);
    reloadData();
}

void TableView::setTableDelegate(std::weak_ptr<TableViewDelegate> delegate)
{
    m_tableDelegate = delegate;
    // The table's delegate also serves as the scroll view's delegate. An empty or expired pointer
    // clears that one too.
    if (auto strong = delegate.lock())
        setDelegate(std::static_pointer_cast<ScrollViewDelegate>(strong));
    else
        setDelegate({});
    m_geometryValid = false;
    setNeedsLayout();
}

void TableView::setRowHeight(double height)
{
    m_rowHeight = height;
    m_geometryValid = false;
    setNeedsLayout();
}

void TableView::setSectionHeaderHeight(double height)
{
    m_sectionHeaderHeight = height;
    m_geometryValid = false;
    setNeedsLayout();
}

void TableView::setSectionFooterHeight(double height)
{
    m_sectionFooterHeight = height;
    m_geometryValid = false;
    setNeedsLayout();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style)
{
    m_separatorStyle = style;
    // Only cells on screen need the change now; tile() configures the others when it makes them.
    for (auto& [path, cell] : m_visibleCells)
        configureCell(*cell, path);
}

void TableView::setSeparatorColor(const Color& color)
{
    m_separatorColor = color;
    for (auto& [path, cell] : m_visibleCells)
        configureCell(*cell, path);
}

void TableView::setSeparatorInset(const EdgeInsets& inset)
{
    m_separatorInset = inset;
    for (auto& [path, cell] : m_visibleCells)
        configureCell(*cell, path);
}

void TableView::setTableHeaderView(std::shared_ptr<View> view)
{
    if (m_tableHeaderView)
        m_tableHeaderView->removeFromSuperview();
    m_tableHeaderView = std::move(view);
    if (m_tableHeaderView)
        addSubview(m_tableHeaderView);
    // The header's height shifts all sections down, so their positions have to be worked out
    // again.
    m_geometryValid = false;
    setNeedsLayout();
}

void TableView::setTableFooterView(std::shared_ptr<View> view)
{
    if (m_tableFooterView)
        m_tableFooterView->removeFromSuperview();
    m_tableFooterView = std::move(view);
    if (m_tableFooterView)
        addSubview(m_tableFooterView);
    m_geometryValid = false;
    setNeedsLayout();
}

void TableView::setBackgroundView(std::shared_ptr<View> view)
{
    if (m_backgroundView)
        m_backgroundView->removeFromSuperview();
    m_backgroundView = std::move(view);
    // Index 0 keeps it behind the cells, which tile() inserts at index 1 when there is a
    // background view.
    if (m_backgroundView)
        insertSubviewAt(m_backgroundView, 0);
    setNeedsLayout();
}

void TableView::setEditing(bool editing, bool animated)
{
    if (m_editing == editing)
        return;
    m_editing = editing;
    // The swipe's delete button belongs to the normal mode and does not stay open across a change
    // of mode.
    hideDeleteConfirmation();
    // Entering or leaving editing starts the selection afresh, as on the device.
    for (auto& path : m_selected) {
        if (auto it = m_visibleCells.find(path); it != m_visibleCells.end())
            it->second->setSelected(false, animated);
    }
    m_selected.clear();
    for (auto& [path, cell] : m_visibleCells)
        configureCell(*cell, path);
}

// Reuse.

void TableView::registerCell(const std::string& identifier, CellFactory factory)
{
    // Registering an identifier again replaces its factory; cells already pooled under it are
    // still handed out first.
    m_factories[identifier] = std::move(factory);
}

// Takes a pooled cell first, then asks the registered factory, and returns null if the identifier
// has neither. A data source that passes this null on gets a plain cell from makeCell().
std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier)
{
    auto& pool = m_reusePool[identifier];
    if (!pool.empty()) {
        auto cell = pool.back();
        pool.pop_back();
        // Reset happens here, when the cell is taken out of the pool, and not when it goes in.
        cell->prepareForReuse();
        return cell;
    }
    if (auto it = m_factories.find(identifier); it != m_factories.end())
        return it->second(identifier);
    return nullptr;
}

// Takes a row's cell off the screen and into the pool for its identifier. Rows without a visible
// cell are ignored, so callers may pass any path. The row's place in m_selected is untouched, and
// configureCell() restores the look when the row comes back.
void TableView::recycle(const IndexPath& path)
{
    auto it = m_visibleCells.find(path);
    if (it == m_visibleCells.end())
        return;
    auto cell = it->second;
    m_visibleCells.erase(it);
    // The open delete button goes with its cell; otherwise the recorded row would outlive the
    // button, and the next touch would be spent on dismissing it.
    if (m_deleteConfirmationRow == path) {
        cell->hideDeleteConfirmation();
        m_deleteConfirmationRow.reset();
    }
    cell->removeFromSuperview();
    // Selection and highlight belong to the row, so the cell must not carry them over to the next
    // row it shows.
    cell->setSelected(false);
    cell->setHighlighted(false);
    // Cells without an identifier cannot be asked for again, so they are let go.
    if (!cell->reuseIdentifier().empty())
        m_reusePool[cell->reuseIdentifier()].push_back(cell);
}

void TableView::dropAllCells()
{
    // Iterates over a copy, because recycle() erases from m_visibleCells.
    auto paths = m_visibleCells;
    for (auto& [path, cell] : paths)
        recycle(path);
    for (auto& [section, view] : m_headers)
        view->removeFromSuperview();
    for (auto& [section, view] : m_footers)
        view->removeFromSuperview();
    m_headers.clear();
    m_footers.clear();
}

// Data.

void TableView::reloadData()
{
    // Drops the selection along with the cells, unlike applyUpdates(). Counts and heights are
    // asked for right away, while new cells wait for the next layout.
    dropAllCells();
    m_selected.clear();
    m_touchedRow.reset();
    m_geometryValid = false;
    computeGeometry();
    setNeedsLayout();
}

// Recycling the cells is enough to refresh them: tile() finds the rows without a cell and asks the
// data source again. The heights are recomputed too, and the selection stays.
void TableView::reloadRows(const std::vector<IndexPath>& paths, TableViewRowAnimation)
{
    for (auto& path : paths)
        recycle(path);
    m_geometryValid = false;
    computeGeometry();
    tile();
}

void TableView::reloadSections(const std::vector<long>& sections, TableViewRowAnimation)
{
    // A copy again, since recycle() changes the map during the loop.
    auto visible = m_visibleCells;
    for (auto& [path, cell] : visible) {
        if (std::find(sections.begin(), sections.end(), path.section) != sections.end())
            recycle(path);
    }
    for (long section : sections) {
        if (auto it = m_headers.find(section); it != m_headers.end()) {
            it->second->removeFromSuperview();
            m_headers.erase(it);
        }
        if (auto it = m_footers.find(section); it != m_footers.end()) {
            it->second->removeFromSuperview();
            m_footers.erase(it);
        }
    }
    m_geometryValid = false;
    computeGeometry();
    tile();
}

void TableView::beginUpdates()
{
    ++m_updateDepth;
}

void TableView::endUpdates()
{
    // A call without a matching beginUpdates() is ignored, which also keeps the depth from going
    // below zero.
    if (m_updateDepth == 0)
        return;
    // Only the outermost call applies the changes. With nothing queued it still rebuilds, so an
    // empty pair makes the table ask for its heights again and keeps the selection.
    if (--m_updateDepth == 0)
        applyUpdates();
}

void TableView::insertRows(const std::vector<IndexPath>& paths, TableViewRowAnimation)
{
    for (auto& path : paths)
        m_pendingUpdates.push_back({ PendingUpdate::Kind::InsertRow, path, path.section });
    // Outside a begin/end pair the batch is applied at once, so the data source must already hold
    // the new rows.
    if (!m_updateDepth)
        applyUpdates();
}

void TableView::deleteRows(const std::vector<IndexPath>& paths, TableViewRowAnimation)
{
    for (auto& path : paths)
        m_pendingUpdates.push_back({ PendingUpdate::Kind::DeleteRow, path, path.section });
    if (!m_updateDepth)
        applyUpdates();
}

void TableView::insertSections(const std::vector<long>& sections, TableViewRowAnimation)
{
    for (long section : sections)
        m_pendingUpdates.push_back({ PendingUpdate::Kind::InsertSection, {}, section });
    if (!m_updateDepth)
        applyUpdates();
}

void TableView::deleteSections(const std::vector<long>& sections, TableViewRowAnimation)
{
    for (long section : sections)
        m_pendingUpdates.push_back({ PendingUpdate::Kind::DeleteSection, {}, section });
    if (!m_updateDepth)
        applyUpdates();
}

// The data source has changed its rows already; the table moves its selection along with the
// rows and rebuilds. Where the changes announced do not add up to the data source's new counts,
// the device stops the app; here the table takes the data source's word and reloads.
void TableView::applyUpdates()
{
    // The queue is emptied before any callback runs, so changes announced from within one start a
    // new batch.
    auto updates = std::move(m_pendingUpdates);
    m_pendingUpdates.clear();
    std::set<IndexPath> selected;
    bool sectionsChanged = false;
    for (auto& update : updates)
        sectionsChanged |= update.kind == PendingUpdate::Kind::InsertSection || update.kind == PendingUpdate::Kind::DeleteSection;

    // Only row changes carry the selection over; once a section is inserted or deleted, the new
    // selection stays empty.
    if (!sectionsChanged) {
        std::vector<IndexPath> deleted, inserted;
        for (auto& update : updates)
            (update.kind == PendingUpdate::Kind::DeleteRow ? deleted : inserted).push_back(update.indexPath);
        // Deletions are numbered by the old rows and go from the highest down, so that removing
        // one does not shift those still to come. Insertions are numbered by the new rows and go
        // upwards. With row 5 selected, deleting 1 and 3 takes it to 4 and then 3; inserting 0 and
        // 3 then takes it to 4 and 5.
        std::sort(deleted.rbegin(), deleted.rend());
        std::sort(inserted.begin(), inserted.end());
        std::vector<IndexPath> paths(m_selected.begin(), m_selected.end());
        for (auto& gone : deleted) {
            std::vector<IndexPath> kept;
            for (auto path : paths) {
                // A deleted row leaves the selection.
                if (path == gone)
                    continue;
                if (path.section == gone.section && path.row > gone.row)
                    --path.row;
                kept.push_back(path);
            }
            paths = std::move(kept);
        }
        for (auto& added : inserted) {
            for (auto& path : paths) {
                // A row inserted at the selected row's own index pushes it down, hence >= here
                // where the deletion uses >.
                if (path.section == added.section && path.row >= added.row)
                    ++path.row;
            }
        }
        selected.insert(paths.begin(), paths.end());
    }
    dropAllCells();
    m_geometryValid = false;
    computeGeometry();
    m_selected.clear();
    for (auto& path : selected) {
        // Checked against the data source's new counts, so that no selected path points past the
        // end when the changes announced do not match them.
        if (path.section < static_cast<long>(m_sections.size()) && path.row < static_cast<long>(m_sections[path.section].rowHeights.size()))
            m_selected.insert(path);
    }
    Point offset = contentOffset();
    Point maximum = maximumContentOffset();
    // Fewer rows may leave the view scrolled past the new end, so it is pulled back, except while
    // a drag is in charge of the offset.
    if (offset.y > maximum.y && !isDragging())
        setContentOffset({ offset.x, maximum.y });
    tile();
}

long TableView::numberOfSections()
{
    ensureGeometry();
    return static_cast<long>(m_sections.size());
}

long TableView::numberOfRowsInSection(long section)
{
    ensureGeometry();
    if (section < 0 || section >= static_cast<long>(m_sections.size()))
        return 0;
    return static_cast<long>(m_sections[section].rowHeights.size());
}

// Geometry.

void TableView::ensureGeometry()
{
    // Anything that reads m_sections goes through here first, as setters only clear the flag.
    if (!m_geometryValid)
        computeGeometry();
}

// The delegate's own view wins; otherwise a non-empty title from the data source is wrapped in a
// plain label, and with neither the result is null. A null result also matters for the height, as
// computeGeometry() then gives a plain table's section none by default.
std::shared_ptr<View> TableView::makeHeaderOrFooter(long section, bool header)
{
    auto delegate = m_tableDelegate.lock();
    auto dataSource = m_dataSource.lock();
    std::shared_ptr<View> view;
    if (delegate)
        view = header ? delegate->tableViewViewForHeaderInSection(*this, section) : delegate->tableViewViewForFooterInSection(*this, section);
    if (view)
        return view;
    std::string title;
    if (dataSource)
        title = header ? dataSource->tableViewTitleForHeaderInSection(*this, section) : dataSource->tableViewTitleForFooterInSection(*this, section);
    if (title.empty())
        return nullptr;
    auto container = std::make_shared<View>();
    container->setBackgroundColor(m_style == TableViewStyle::Plain ? Color::fromRGB255(247, 247, 247) : Color::clearColor());
    auto label = std::make_shared<Label>();
    label->setText(title);
    label->setFont(m_style == TableViewStyle::Plain ? Font::boldSystemFontOfSize(14) : Font::systemFontOfSize(13));
    label->setTextColor(m_style == TableViewStyle::Plain ? Color::blackColor() : Color::fromRGB255(109, 109, 114));
    label->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    // The tag is how tile() finds the label again to set its frame.
    label->setTag(1);
    container->addSubview(label);
    return container;
}

// Rebuilds everything from the data source and delegate: header and footer views, row positions
// and the content size. A plain section at 0 with a 22-point header, three 44-point rows and no
// footer gets row tops 22, 66 and 110 and a height of 154. Header and footer views are made anew
// each time, so views obtained earlier are no longer the table's.
void TableView::computeGeometry()
{
    // Set before the callbacks, so that a delegate or data source asking the table for counts or
    // rects does not start the computation over; it sees the sections finished so far.
    m_geometryValid = true;
    // Lets measureRowsInRect() notice that the sections were rebuilt during a callback.
    ++m_geometryGeneration;
    auto dataSource = m_dataSource.lock();
    auto delegate = m_tableDelegate.lock();
    for (auto& [section, view] : m_headers)
        view->removeFromSuperview();
    for (auto& [section, view] : m_footers)
        view->removeFromSuperview();
    m_headers.clear();
    m_footers.clear();
    m_sections.clear();
    m_estimatedRows = 0;

    m_tableHeaderHeight = m_tableHeaderView ? m_tableHeaderView->frame().height() : 0;
    double y = m_tableHeaderHeight;
    long count = dataSource ? std::max(0L, dataSource->numberOfSectionsInTableView(*this)) : 0;
    for (long s = 0; s < count; ++s) {
        Section section;
        section.top = y;
        auto header = makeHeaderOrFooter(s, true);
        auto footer = makeHeaderOrFooter(s, false);
        if (header)
            m_headers[s] = header;
        if (footer)
            m_footers[s] = footer;
        std::optional<double> headerHeight = delegate ? delegate->tableViewHeightForHeaderInSection(*this, s) : std::nullopt;
        std::optional<double> footerHeight = delegate ? delegate->tableViewHeightForFooterInSection(*this, s) : std::nullopt;
        bool grouped = m_style == TableViewStyle::Grouped;
        // A height from the delegate comes first, negative ones counting as 0. Without one, a
        // grouped table always leaves the default space, while a plain table does so only if there
        // is a view to show.
        section.headerHeight = std::max(0.0, headerHeight.value_or(header || grouped ? m_sectionHeaderHeight : 0));
        section.footerHeight = std::max(0.0, footerHeight.value_or(footer || grouped ? m_sectionFooterHeight : 0));
        y += section.headerHeight;
        long rows = std::max(0L, dataSource->tableViewNumberOfRowsInSection(*this, s));
        section.rowTops.reserve(static_cast<size_t>(rows));
        section.rowHeights.reserve(static_cast<size_t>(rows));
        section.rowEstimated.reserve(static_cast<size_t>(rows));
        for (long r = 0; r < rows; ++r) {
            std::optional<double> estimate = delegate ? delegate->tableViewEstimatedHeightForRow(*this, { r, s }) : std::nullopt;
            // A positive estimate puts off asking for the real height until the row is about to be
            // seen; otherwise the height is asked for now, with m_rowHeight as the fallback.
            bool estimated = estimate && *estimate > 0;
            double h = estimated ? *estimate : 0;
            if (!estimated) {
                std::optional<double> height = delegate ? delegate->tableViewHeightForRow(*this, { r, s }) : std::nullopt;
                h = std::max(0.0, height.value_or(m_rowHeight));
            }
            section.rowTops.push_back(y);
            section.rowHeights.push_back(h);
            section.rowEstimated.push_back(estimated);
            // Adds 1 for an estimated row. The count must match the rowEstimated flags, because
            // the measuring loops use it to tell whether work is left.
            m_estimatedRows += estimated;
            y += h;
        }
        y += section.footerHeight;
        section.height = y - section.top;
        m_sections.push_back(std::move(section));
    }
    double footerHeight = m_tableFooterView ? m_tableFooterView->frame().height() : 0;
    setContentSize({ bounds().width(), y + footerHeight });
}

// Moves the sections and rows to fit their current heights without any callback. It adds up in the
// same order as computeGeometry(), and the two must agree, or rows would jump when measured.
void TableView::placeRows()
{
    double y = m_tableHeaderHeight;
    for (auto& section : m_sections) {
        section.top = y;
        y += section.headerHeight;
        for (size_t r = 0; r < section.rowHeights.size(); ++r) {
            section.rowTops[r] = y;
            y += section.rowHeights[r];
        }
        y += section.footerHeight;
        section.height = y - section.top;
    }
    double footerHeight = m_tableFooterView ? m_tableFooterView->frame().height() : 0;
    setContentSize({ bounds().width(), y + footerHeight });
}

// Replaces the estimates of the rows in rect by real heights and reports whether any row was
// measured and by how much the total changed. Two 44-point estimates that turn out as 60 and 30
// give 16 - 14 = 2.
TableView::Measured TableView::measureRowsInRect(const Rect& rect)
{
    Measured measured;
    auto delegate = m_tableDelegate.lock();
    if (!m_estimatedRows || !delegate)
        return measured;
    for (auto& path : indexPathsForRowsInRect(rect)) {
        auto& section = m_sections[path.section];
        auto r = static_cast<size_t>(path.row);
        if (!section.rowEstimated[r])
            continue;
        // section refers into m_sections, which a rebuild clears, so it may be used after the
        // callback only if the generation is still the same.
        uint64_t generation = m_geometryGeneration;
        double h = std::max(0.0, delegate->tableViewHeightForRow(*this, path).value_or(m_rowHeight));
        // The delegate may have reloaded the table while it answered.
        if (generation != m_geometryGeneration || !m_geometryValid)
            return {};
        double change = h - section.rowHeights[r];
        section.rowHeights[r] = h;
        section.rowEstimated[r] = false;
        --m_estimatedRows;
        measured.any = true;
        measured.change += change;
    }
    // Positions are updated once, after the loop, so the paths collected for rect stay the ones
    // being measured.
    if (measured.any)
        placeRows();
    return measured;
}

void TableView::measureRowsInView()
{
    // Rows that come out shorter than estimated let more rows into view; each round measures at
    // least one row, so the rounds end.
    while (m_estimatedRows > 0 && m_geometryValid) {
        Rect visible = bounds();
        double end = contentSize().height;
        bool atEnd = visible.maxY() >= end - 0.5 && visible.minY() > minimumContentOffset().y + 0.5;
        // The rows measured before stay where they are on screen (a row coming in above them as
        // the view scrolls up pushes nothing down); without one in view, the view follows the
        // content's end when it showed the end, and otherwise its first row stays in place.
        std::optional<IndexPath> anchor;
        for (auto& path : indexPathsForRowsInRect(visible)) {
            if (!m_sections[path.section].rowEstimated[static_cast<size_t>(path.row)]) {
                anchor = path;
                break;
            }
        }
        double anchorTop = anchor ? rectForRow(*anchor).y() : 0;
        Measured measured = measureRowsInRect(visible);
        if (!measured.any)
            break;
        // If the anchor was at 200 and a row above it grows from 44 to 60 points, the anchor moves
        // to 216 and the offset follows by 16, which leaves it in the same place on screen.
        double moved = anchor ? rectForRow(*anchor).y() - anchorTop : atEnd ? measured.change : 0;
        if (moved != 0)
            setContentOffset({ contentOffset().x, std::max(contentOffset().y + moved, minimumContentOffset().y) });
    }
}

// Measures the rows in the last height points of the content. Each round moves the content's end,
// so the strip is taken afresh until it holds no estimated row.
void TableView::measureRowsAtEnd(double height)
{
    ensureGeometry();
    while (m_estimatedRows > 0 && m_geometryValid) {
        double end = contentSize().height;
        if (!measureRowsInRect({ 0, end - height, bounds().width(), height }).any)
            break;
    }
}

Rect TableView::rectForSection(long section)
{
    ensureGeometry();
    if (section < 0 || section >= static_cast<long>(m_sections.size()))
        return Rect::zero();
    auto& s = m_sections[section];
    return { 0, s.top, bounds().width(), s.height };
}

// An unknown path gives the zero rect, which callers use as their test for a valid row. A row of
// height 0 gives an empty rect at its own position.
Rect TableView::rectForRow(const IndexPath& path)
{
    ensureGeometry();
    if (path.section < 0 || path.section >= static_cast<long>(m_sections.size()))
        return Rect::zero();
    auto& s = m_sections[path.section];
    if (path.row < 0 || path.row >= static_cast<long>(s.rowTops.size()))
        return Rect::zero();
    return { 0, s.rowTops[path.row], bounds().width(), s.rowHeights[path.row] };
}

Rect TableView::rectForHeaderInSection(long section)
{
    ensureGeometry();
    if (section < 0 || section >= static_cast<long>(m_sections.size()))
        return Rect::zero();
    auto& s = m_sections[section];
    return { 0, s.top, bounds().width(), s.headerHeight };
}

Rect TableView::rectForFooterInSection(long section)
{
    ensureGeometry();
    if (section < 0 || section >= static_cast<long>(m_sections.size()))
        return Rect::zero();
    auto& s = m_sections[section];
    // The footer is the last part of the section, so it is found by going back from the section's
    // bottom.
    return { 0, s.top + s.height - s.footerHeight, bounds().width(), s.footerHeight };
}

// Returns the rows that overlap rect, in order of section and row. Rows that only touch its edge
// and rows of height 0 are left out, so the latter never get a cell.
std::vector<IndexPath> TableView::indexPathsForRowsInRect(const Rect& rect)
{
    ensureGeometry();
    std::vector<IndexPath> paths;
    for (long s = 0; s < static_cast<long>(m_sections.size()); ++s) {
        auto& section = m_sections[s];
        if (section.top >= rect.maxY() || section.top + section.height <= rect.minY())
            continue;
        // Finds the first row that starts below the top edge and steps back one. With tops 0, 44
        // and 88 and an edge at 50 that is index 2, then row 1, which covers 44 to 88. This relies
        // on rowTops being in ascending order.
        auto first = std::upper_bound(section.rowTops.begin(), section.rowTops.end(), rect.minY());
        long r = std::max(0L, static_cast<long>(first - section.rowTops.begin()) - 1);
        for (; r < static_cast<long>(section.rowTops.size()); ++r) {
            double top = section.rowTops[r];
            if (top >= rect.maxY())
                break;
            if (top + section.rowHeights[r] > rect.minY() && section.rowHeights[r] > 0)
                paths.push_back({ r, s });
        }
    }
    return paths;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(const Point& point)
{
    // A sliver around the point narrows the search to its row; contains() then settles the edges
    // and rejects points beside the table.
    auto paths = indexPathsForRowsInRect({ point.x, point.y, 1, 0.001 });
    for (auto& path : paths) {
        if (rectForRow(path).contains(point))
            return path;
    }
    return std::nullopt;
}

// Cells.

std::shared_ptr<TableViewCell> TableView::makeCell(const IndexPath& path)
{
    std::shared_ptr<TableViewCell> cell;
    if (auto dataSource = m_dataSource.lock())
        cell = dataSource->tableViewCellForRow(*this, path);
    // A missing data source or a null answer still gives a cell, so tile() never has to handle
    // null.
    if (!cell)
        cell = std::make_shared<TableViewCell>();
    return cell;
}

// Brings a cell in line with the table's current settings. It runs for new cells and again after
// each change of separator or editing mode, so it sets every property, whatever the cell showed
// before.
void TableView::configureCell(TableViewCell& cell, const IndexPath& path)
{
    cell.setSeparator(m_separatorStyle, m_separatorColor);
    cell.setSeparatorInset(m_separatorInset);
    cell.setEditing(m_editing);
    cell.setShowsSelectionControl(m_editing && m_allowsMultipleSelectionDuringEditing);
    cell.setSelected(m_selected.count(path) > 0);
}

// Makes the subviews match the visible bounds. Measuring comes first because it can change both
// the offset and the set of rows in view; only then are the bounds read, old cells recycled and
// new ones made.
void TableView::tile()
{
    // Moving the offset below, or a callback asking for a cell, leads back here. The inner call
    // returns at once and its caller works with the cells present so far.
    if (m_tiling)
        return;
    m_tiling = true;
    // Keeps the table alive if a callback releases its last outside owner. shared_from_this()
    // requires the table to be held by a shared_ptr.
    auto protect = shared_from_this();
    ensureGeometry();
    measureRowsInView();
    Rect visible = bounds();
    double width = visible.width();
    if (m_backgroundView)
        m_backgroundView->setFrame(visible);

    std::set<IndexPath> wanted;
    for (auto& path : indexPathsForRowsInRect(visible))
        wanted.insert(path);
    std::vector<IndexPath> gone;
    for (auto& [path, cell] : m_visibleCells) {
        if (!wanted.count(path))
            gone.push_back(path);
    }
    // Recycling before making cells lets the rows coming in reuse those that just left.
    for (auto& path : gone)
        recycle(path);

    auto delegate = m_tableDelegate.lock();
    for (auto& path : wanted) {
        Rect frame = rectForRow(path);
        auto it = m_visibleCells.find(path);
        if (it != m_visibleCells.end()) {
            it->second->setFrame(frame);
            continue;
        }
        auto cell = makeCell(path);
        // Entered before the cell is set up, so that indexPathForCell() already finds it during
        // the steps below.
        m_visibleCells[path] = cell;
        configureCell(*cell, path);
        // A new cell has no earlier place to move from, so its first frame is set without
        // animation even if the caller is animating; cells already shown may animate to theirs.
        View::performWithoutAnimation([&] { cell->setFrame(frame); });
        // Goes in at the back, just above any background view, so that cells stay beneath headers
        // already shown.
        insertSubviewAt(cell, m_backgroundView ? 1 : 0);
        cell->layoutIfNeeded();
        // Told last, when the cell has its frame, its superview and its layout.
        if (delegate)
            delegate->tableViewWillDisplayCell(*this, *cell, path);
    }

    // Headers and footers in view; a plain table keeps the header of the top section pinned.
    double top = visible.y() + contentInset().top;
    for (long s = 0; s < static_cast<long>(m_sections.size()); ++s) {
        auto& section = m_sections[s];
        bool inView = section.top < visible.maxY() && section.top + section.height > visible.minY();
        if (auto it = m_headers.find(s); it != m_headers.end()) {
            double y = section.top;
            // The header sticks to the top edge until its section runs out. With a section from 0
            // to 154, a 22-point header and no footer, the limit is 154 - 22 = 132: at top 100 it
            // sits at 100, at top 140 it stays at 132 and slides out with the last row.
            if (m_style == TableViewStyle::Plain && top > y)
                y = std::min(top, section.top + section.height - section.headerHeight - section.footerHeight);
            it->second->setFrame({ 0, y, width, section.headerHeight });
            if (inView && section.headerHeight > 0) {
                if (it->second->superview().get() != this)
                    addSubview(it->second);
                else
                    bringSubviewToFront(it->second.get());
            } else {
                it->second->removeFromSuperview();
            }
        }
        if (auto it = m_footers.find(s); it != m_footers.end()) {
            it->second->setFrame({ 0, section.top + section.height - section.footerHeight, width, section.footerHeight });
            if (inView && section.footerHeight > 0) {
                if (it->second->superview().get() != this)
                    addSubview(it->second);
            } else {
                it->second->removeFromSuperview();
            }
        }
        if (auto it = m_headers.find(s); it != m_headers.end()) {
            // A delegate's view that carries tag 1 itself is not mistaken for the title label.
            if (auto* label = it->second->viewWithTag(1).get(); label && label != it->second.get())
                label->setFrame(it->second->bounds().inset({ 0, 15, 0, 15 }));
        }
        if (auto it = m_footers.find(s); it != m_footers.end()) {
            if (auto* label = it->second->viewWithTag(1).get(); label && label != it->second.get())
                label->setFrame(it->second->bounds().inset({ 0, 15, 0, 15 }));
        }
    }
    if (m_tableHeaderView)
        m_tableHeaderView->setFrame({ 0, 0, width, m_tableHeaderView->frame().height() });
    if (m_tableFooterView) {
        double footerHeight = m_tableFooterView->frame().height();
        // Uses the content height, which already includes this footer, so its bottom meets the
        // content's end.
        m_tableFooterView->setFrame({ 0, contentSize().height - footerHeight, width, footerHeight });
    }
    m_tiling = false;
}

// Tiles first, so a row that has just come into view has its cell. Rows out of view give null.
std::shared_ptr<TableViewCell> TableView::cellForRow(const IndexPath& path)
{
    tile();
    auto it = m_visibleCells.find(path);
    return it == m_visibleCells.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells()
{
    tile();
    std::vector<std::shared_ptr<TableViewCell>> cells;
    for (auto& [path, cell] : m_visibleCells)
        cells.push_back(cell);
    return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows()
{
    tile();
    std::vector<IndexPath> paths;
    for (auto& [path, cell] : m_visibleCells)
        paths.push_back(path);
    return paths;
}

// Compares by identity and does not tile, so it reports the row the cell stands for right now, or
// nothing once the cell is recycled.
std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const
{
    for (auto& [path, visible] : m_visibleCells) {
        if (visible.get() == &cell)
            return path;
    }
    return std::nullopt;
}

std::shared_ptr<View> TableView::headerViewForSection(long section)
{
    // Returns the view even if its section is out of sight; it is replaced when the geometry is
    // next rebuilt.
    ensureGeometry();
    auto it = m_headers.find(section);
    return it == m_headers.end() ? nullptr : it->second;
}

std::shared_ptr<View> TableView::footerViewForSection(long section)
{
    ensureGeometry();
    auto it = m_footers.find(section);
    return it == m_footers.end() ? nullptr : it->second;
}

void TableView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    tile();
}

void TableView::contentOffsetDidChange()
{
    // Each scroll step tiles directly, without waiting for a layout pass.
    tile();
}

void TableView::boundsSizeDidChange(const Size& oldSize)
{
    // Row heights from the delegate may depend on the width, and the content size includes it. A
    // change of height alone only alters which rows are in view.
    if (oldSize.width != bounds().width()) {
        m_geometryValid = false;
        computeGeometry();
    }
}

// Selection.

std::optional<IndexPath> TableView::indexPathForSelectedRow() const
{
    if (m_selected.empty())
        return std::nullopt;
    // The first path in the set's order, which with several rows selected need not be the latest
    // one chosen.
    return *m_selected.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const
{
    return { m_selected.begin(), m_selected.end() };
}

bool TableView::selectionAllowed() const
{
    return m_editing ? (m_allowsSelectionDuringEditing || m_allowsMultipleSelectionDuringEditing) : m_allowsSelection;
}

bool TableView::multipleSelection() const
{
    return m_editing ? m_allowsMultipleSelectionDuringEditing : m_allowsMultipleSelection;
}

// Selects from code: the delegate is not told, and a row already selected stays so, where a tap
// under multiple selection would toggle it. Unknown rows and rows of height 0 are ignored.
void TableView::selectRow(const IndexPath& path, bool animated, TableViewScrollPosition position)
{
    ensureGeometry();
    if (rectForRow(path).isEmpty())
        return;
    if (!multipleSelection()) {
        for (auto& old : m_selected) {
            if (auto it = m_visibleCells.find(old); it != m_visibleCells.end())
                it->second->setSelected(false, animated);
        }
        m_selected.clear();
    }
    m_selected.insert(path);
    // A row out of view has no cell to update; configureCell() shows its selection when it
    // appears.
    if (auto it = m_visibleCells.find(path); it != m_visibleCells.end())
        it->second->setSelected(true, animated);
    // None means no scrolling here, whereas scrollToRow() itself takes it as the shortest move
    // that shows the row.
    if (position != TableViewScrollPosition::None)
        scrollToRow(path, position, animated);
}

void TableView::deselectRow(const IndexPath& path, bool animated)
{
    m_selected.erase(path);
    if (auto it = m_visibleCells.find(path); it != m_visibleCells.end())
        it->second->setSelected(false, animated);
}

void TableView::scrollToRow(const IndexPath& path, TableViewScrollPosition position, bool animated)
{
    // The row and a view's height around it are measured first, so the offset is taken from
    // their heights rather than their estimates.
    ensureGeometry();
    // Measuring can move the row and bring other estimated rows close to it, so a second round
    // looks again around its new place.
    for (int round = 0; round < 2 && m_estimatedRows > 0; ++round) {
        Rect row = rectForRow(path);
        double around = bounds().height();
        if (!measureRowsInRect({ 0, row.y() - around, bounds().width(), row.height() + 2 * around }).any)
            break;
    }
    Rect row = rectForRow(path);
    // Stops for paths that do not exist. A row of height 0 further down still has a position to
    // scroll to.
    if (row.isEmpty() && row.origin == Point())
        return;
    Rect visible = bounds();
    EdgeInsets inset = contentInset();
    double viewHeight = visible.height() - inset.top - inset.bottom;
    double y = contentOffset().y;
    // For a row from 500 to 544, a top inset of 64 and a view height of 400, Top gives 436, Middle
    // 522 - 64 - 200 = 258 and Bottom 544 - 64 - 400 = 80.
    switch (position) {
    case TableViewScrollPosition::Top:
        y = row.y() - inset.top;
        break;
    case TableViewScrollPosition::Middle:
        y = row.midY() - inset.top - viewHeight / 2;
        break;
    case TableViewScrollPosition::Bottom:
        y = row.maxY() - inset.top - viewHeight;
        break;
    case TableViewScrollPosition::None:
        if (row.y() < y + inset.top)
            y = row.y() - inset.top;
        else if (row.maxY() > y + inset.top + viewHeight)
            y = row.maxY() - inset.top - viewHeight;
        break;
    }
    // Rows near either end cannot reach the position asked for, so the offset stops at the
    // content's limits.
    y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset({ contentOffset().x, y }, animated);
}

// Handles a tap on a row, with the delegate asked first and told afterwards. Under multiple
// selection a second tap deselects; under single selection the other rows are deselected and told
// of before the new one is selected, and tapping the selected row again reports it once more.
void TableView::userSelect(const IndexPath& requested)
{
    auto protect = shared_from_this();
    if (!selectionAllowed())
        return;
    auto delegate = m_tableDelegate.lock();
    std::optional<IndexPath> path = requested;
    if (delegate)
        path = delegate->tableViewWillSelectRow(*this, requested);
    if (!path || rectForRow(*path).isEmpty())
        return;
    if (multipleSelection()) {
        if (m_selected.count(*path)) {
            deselectRow(*path, true);
            if (delegate)
                delegate->tableViewDidDeselectRow(*this, *path);
            return;
        }
    } else {
        // A copy, because deselectRow() erases from m_selected and the delegate may change it as
        // well.
        auto previous = m_selected;
        for (auto& old : previous) {
            if (old == *path)
                continue;
            deselectRow(old, true);
            if (delegate)
                delegate->tableViewDidDeselectRow(*this, old);
        }
    }
    m_selected.insert(*path);
    if (auto it = m_visibleCells.find(*path); it != m_visibleCells.end())
        it->second->setSelected(true, true);
    if (delegate)
        delegate->tableViewDidSelectRow(*this, *path);
}

void TableView::touchesBegan(const TouchList& touches)
{
    m_touchedRow.reset();
    if (m_deleteConfirmationRow) {
        // A touch anywhere else puts the delete button away and does nothing more.
        hideDeleteConfirmation();
        return;
    }
    auto path = indexPathForRowAtPoint(touches.front()->locationInView(this));
    if (!path)
        return;
    m_touchedRow = path;
    // The row is remembered even when selection is not allowed; only the highlight depends on
    // that, and userSelect() checks again at the end.
    if (auto it = m_visibleCells.find(*path); it != m_visibleCells.end() && selectionAllowed())
        it->second->setHighlighted(true);
}

void TableView::touchesMoved(const TouchList& touches)
{
    if (!m_touchedRow)
        return;
    // Leaving the row gives up the tap for good: coming back does not restore it, since
    // m_touchedRow is now empty.
    if (indexPathForRowAtPoint(touches.front()->locationInView(this)) != m_touchedRow) {
        if (auto it = m_visibleCells.find(*m_touchedRow); it != m_visibleCells.end())
            it->second->setHighlighted(false);
        m_touchedRow.reset();
    }
}

void TableView::touchesEnded(const TouchList& touches)
{
    if (!m_touchedRow)
        return;
    // Copied out and reset before userSelect(), so the delegate's callbacks find no touch in
    // progress.
    auto path = *m_touchedRow;
    m_touchedRow.reset();
    if (auto it = m_visibleCells.find(path); it != m_visibleCells.end())
        it->second->setHighlighted(false);
    // The point is checked once more, as the rows may have moved under the finger without a touch
    // move.
    if (indexPathForRowAtPoint(touches.front()->locationInView(this)) == path)
        userSelect(path);
}

void TableView::touchesCancelled(const TouchList&)
{
    if (!m_touchedRow)
        return;
    if (auto it = m_visibleCells.find(*m_touchedRow); it != m_visibleCells.end())
        it->second->setHighlighted(false);
    m_touchedRow.reset();
}

// Swipe to delete.

void TableView::handleSwipe()
{
    // A swipe that ends outside the rows, such as on a header, does nothing.
    if (auto path = indexPathForRowAtPoint(m_swipe->locationInView(this)))
        showDeleteConfirmation(*path);
}

// Opens the delete button on a row and returns whether it did. The table must not be editing, the
// data source must implement committing and allow this row, a delegate must answer with the Delete
// style, and the row must be in view to have a cell.
bool TableView::showDeleteConfirmation(const IndexPath& path)
{
    auto dataSource = m_dataSource.lock();
    auto delegate = m_tableDelegate.lock();
    if (m_editing || !dataSource || !dataSource->implementsCommitEditingStyle() || !dataSource->tableViewCanEditRow(*this, path))
        return false;
    if (delegate && delegate->tableViewEditingStyleForRow(*this, path) != TableViewCellEditingStyle::Delete)
        return false;
    auto cell = cellForRow(path);
    if (!cell)
        return false;
    // At most one row shows the button, so any other is closed first.
    hideDeleteConfirmation();
    std::string title = delegate ? delegate->tableViewTitleForDeleteConfirmationButton(*this, path) : std::string();
    if (title.empty())
        title = "删除";
    // Weak pointers keep the handler from holding the table or the cell alive, and let it do
    // nothing if either is gone by the time of the tap.
    std::weak_ptr<View> weakSelf = weak_from_this();
    std::weak_ptr<TableViewCell> weakCell = cell;
    cell->showDeleteConfirmation(title, [weakSelf, weakCell] {
        auto self = std::static_pointer_cast<TableView>(weakSelf.lock());
        auto cell = weakCell.lock();
        if (!self || !cell)
            return;
        // Looked up from the cell at the time of the tap, because rows may have been renumbered
        // since the button was opened.
        auto row = self->indexPathForCell(*cell);
        // Closed before the data source is told, since committing usually changes the rows and
        // rebuilds the cells.
        self->hideDeleteConfirmation();
        if (!row)
            return;
        if (auto dataSource = self->m_dataSource.lock())
            dataSource->tableViewCommitEditingStyle(*self, TableViewCellEditingStyle::Delete, *row);
    });
    m_deleteConfirmationRow = path;
    return true;
}

void TableView::hideDeleteConfirmation()
{
    if (!m_deleteConfirmationRow)
        return;
    // Without a visible cell there is no button to close, but the recorded row is cleared either
    // way so that touchesBegan() takes taps normally again.
    if (auto it = m_visibleCells.find(*m_deleteConfirmationRow); it != m_visibleCells.end())
        it->second->hideDeleteConfirmation();
    m_deleteConfirmationRow.reset();
}

} // namespace qx
