/*
 * Runs a tick list over the entries the panel holds, keeping only the ticks and the measured row
 * heights here. Arriving entries are measured first; then the caller's comma-separated text is
 * matched against the measured texts to set the first ticks. Taps change the ticks, and commit
 * joins the ticked texts for the panel. Both maps are keyed by entry text, so ticks do not depend
 * on row positions.
 */
#include "form/ui/panel/QXTalkerListView.h"

#include "form/ui/panel/QXTalkerTableViewCell.h"
#include "form/ui/panel/QXTalkerView.h"
#include "foundation/QXColorMaker.h"
#include "platform/base/TextSplit.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/TableView.h"

using namespace qx;

namespace {

constexpr const char* reuseIdentifier = "reuserTalkerViewCell";

} // namespace

std::shared_ptr<QXTalkerListView> QXTalkerListView::create(QXTalkerView& panel)
{
    // The table needs a shared pointer to this object as data source and delegate, which does not
    // exist during construction, so the setup runs as a second step. An object made without
    // create() has no table.
    auto mode = std::make_shared<QXTalkerListView>(panel);
    mode->createUI();
    return mode;
}

QXTalkerListView::QXTalkerListView(QXTalkerView& panel)
    : QXTalkerModeView(panel)
{
}

void QXTalkerListView::createUI()
{
    auto self = qx::sharedFrom(this);
    m_tableView = std::make_shared<TableView>(Rect(0, QXTalkerView::toolBarHeight, screenWidth(), QXTalkerView::chooserHeight), TableViewStyle::Plain);
    m_tableView->setBackgroundColor(Color::whiteColor());
    m_tableView->setBorderWidth(1);
    m_tableView->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(1));
    m_tableView->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    m_tableView->setDataSource(self);
    m_tableView->setTableDelegate(self);
}

std::vector<std::shared_ptr<View>> QXTalkerListView::parts() const
{
    return { m_tableView };
}

double QXTalkerListView::heightForEntryText(const std::string& text) const
{
    auto found = m_heightOfText.find(text);
    return found == m_heightOfText.end() ? 0 : found->second;
}

// Measures a text only the first time it is seen, and returns the entries unchanged. A text
// measuring 32 gives a row of 52. The map also serves as the set of known texts when ticks are
// chosen, so this must run before chooseInputedValues can match anything.
Value QXTalkerListView::acceptDataSource(const Value& entries)
{
    double width = screenWidth() - 50;
    for (auto& entry : entries.items()) {
        std::string text = m_panel.textOfEntry(entry);
        if (!m_heightOfText.count(text))
            m_heightOfText[text] = textHeight(text, 13, width) + 20;
    }
    return entries;
}

void QXTalkerListView::dataSourceChanged()
{
    // The caller's text is applied only while nothing is ticked, so a change of entries leaves
    // existing ticks as they are.
    if (m_selectedValues.empty() && !m_panel.inputedString().empty())
        chooseInputedValues(m_panel.inputedString());
    m_tableView->setContentOffset(Point(0, 0));
    m_tableView->reloadData();
}

void QXTalkerListView::acceptInputedString()
{
    // Before the entries are known the choice waits for them (dataSourceChanged).
    if (m_heightOfText.empty())
        return;
    chooseInputedValues(m_panel.inputedString());
    m_tableView->setContentOffset(Point(0, 0));
    m_tableView->reloadData();
}

// Adds ticks without removing earlier ones, and drops parts that match no measured text: with
// entries A and B, "A,X" ticks only A.
void QXTalkerListView::chooseInputedValues(const std::string& values)
{
    for (auto& part : splitText(values, ","))
        if (m_heightOfText.count(part))
            m_selectedValues[part] = part;
}

void QXTalkerListView::fill(View& content)
{
    m_tableView->setFrame(Rect(0, QXTalkerView::toolBarHeight, screenWidth(), QXTalkerView::chooserHeight));
    content.addSubview(m_tableView);
    m_tableView->reloadData();
}

void QXTalkerListView::rest()
{
    m_panel.slidePanel(screenHeight() - QXTalkerView::restingHeight, QXTalkerView::restingHeight, nullptr, true);
}

// Walks the panel's entries rather than the tick map, so the result follows list order and a
// ticked text absent from the current entries is left out. With entries A, B, C and ticks on C and
// A it hands "A,C"; with no ticks, an empty text.
void QXTalkerListView::commit()
{
    std::string joined;
    bool first = true;
    const Value& entries = m_panel.dataSource();
    for (auto& entry : entries.isArray() ? entries.items() : std::vector<Value> {}) {
        std::string text = m_panel.textOfEntry(entry);
        if (!m_selectedValues.count(text))
            continue;
        // A flag rather than a test for empty text, so that an empty first entry still gets its
        // comma.
        if (!first)
            joined += ',';
        joined += text;
        first = false;
    }
    m_panel.handPick(Value(joined));
}

// Dropping the heights as well makes a later caller's text wait again until new entries have been
// measured.
void QXTalkerListView::clear()
{
    m_selectedValues.clear();
    m_heightOfText.clear();
}

std::optional<std::string> QXTalkerListView::textOfRow(long row) const
{
    const Value& entries = m_panel.dataSource();
    if (row < 0 || static_cast<size_t>(row) >= entries.count())
        return std::nullopt;
    return m_panel.textOfEntry(entries.at(static_cast<size_t>(row)));
}

// Anything but an array counts as no rows, so the table can load before the entries arrive.
long QXTalkerListView::tableViewNumberOfRowsInSection(TableView&, long)
{
    return m_panel.dataSource().isArray() ? static_cast<long>(m_panel.dataSource().count()) : 0;
}

std::shared_ptr<TableViewCell> QXTalkerListView::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<QXTalkerTableViewCell>(table.dequeueReusableCell(reuseIdentifier));
    if (!cell)
        cell = std::make_shared<QXTalkerTableViewCell>(TableViewCellStyle::Subtitle, reuseIdentifier);
    std::string text = textOfRow(indexPath.row).value_or(std::string());
    // Title, height and tick are all passed again, since a dequeued cell may have shown another
    // entry.
    cell->refreshWithTitle(text, heightForEntryText(text), m_selectedValues.count(text) > 0);
    return cell;
}

std::optional<double> QXTalkerListView::tableViewHeightForRow(TableView&, const IndexPath& indexPath)
{
    auto text = textOfRow(indexPath.row);
    return text ? heightForEntryText(*text) : 0;
}

void QXTalkerListView::tableViewDidSelectRow(TableView&, const IndexPath& indexPath)
{
    auto text = textOfRow(indexPath.row);
    if (!text)
        return;
    // The tick map must change before the row is reloaded, because the new cell reads its tick
    // from there. The table's own selection is dropped, as the map alone says what is chosen.
    if (m_selectedValues.count(*text))
        m_selectedValues.erase(*text);
    else
        m_selectedValues[*text] = *text;
    m_tableView->deselectRow(indexPath, false);
    m_tableView->reloadRows({ indexPath }, TableViewRowAnimation::None);
}
