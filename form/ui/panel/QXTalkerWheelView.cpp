/*
 * Runs a one-column picker whose rows are the entries held by the panel, and resizes the panel
 * around it. Entries pass through acceptDataSource, which may put an empty choice in front, and
 * the list is read back from the panel afterwards, so a wheel row is an index into that extended
 * list. Resting on a row or turning the wheel leads through stripTextOfRow to showStripText, which
 * decides whether a strip is needed and slides the panel to fit. The strip's height is kept
 * between calls so that the end of a search can lay it out again. Nothing reaches the caller until
 * commit reads the wheel's current row.
 */
#include "form/ui/panel/QXTalkerWheelView.h"

#include "form/ui/panel/QXTalkerView.h"
#include "foundation/QXColorMaker.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/TextLayout.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TextView.h"

#include <algorithm>

using namespace qx;

namespace {

// Measures without a width limit, so the result is the length of the text on one unwrapped line
// and can be compared with the screen width.
double lineWidth(const std::string& text, double fontSize)
{
    return TextLayout::measure(text, Font::systemFontOfSize(fontSize), Size(TextLayout::unbounded, TextLayout::unbounded), LineBreakMode::Clip).width;
}

} // namespace

// Construction takes two steps because createUI needs a shared pointer to this object for the
// wheel's data source and delegate, and none exists while the constructor runs.
std::shared_ptr<QXTalkerWheelView> QXTalkerWheelView::create(QXTalkerView& panel)
{
    auto mode = std::make_shared<QXTalkerWheelView>(panel);
    mode->createUI();
    return mode;
}

QXTalkerWheelView::QXTalkerWheelView(QXTalkerView& panel)
    : QXTalkerModeView(panel)
{
}

void QXTalkerWheelView::createUI()
{
    double width = screenWidth();
    auto self = qx::sharedFrom(this);
    m_pickerView = std::make_shared<PickerView>(Rect(0, QXTalkerView::toolBarHeight, width, QXTalkerView::chooserHeight));
    m_pickerView->setBackgroundColor(Color::whiteColor());
    m_pickerView->setBorderWidth(0.5);
    m_pickerView->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(1));
    m_pickerView->setDataSource(self);
    m_pickerView->setDelegate(self);

    // Half a point wider than the screen on both sides, so the strip's left and right borders fall
    // outside the visible area. It starts with no height and joins the panel when a long entry
    // first needs it.
    m_selectedCellShadowView = std::make_shared<View>(Rect(-0.5, QXTalkerView::toolBarHeight, width + 1, 0));
    m_selectedCellShadowView->setBackgroundColor(QXColorMaker::yellowFFFBDEWithAlpha(1));
    m_selectedCellShadowView->setBorderWidth(0.5);
    m_selectedCellShadowView->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(1));
    m_selectedCellShadowView->setClipsToBounds(true);
    m_selectedCellText = std::make_shared<TextView>(Rect(10, 2, width - 20, 0));
    m_selectedCellText->setFont(Font::systemFontOfSize(12));
    m_selectedCellText->setBackgroundColor(Color::clearColor());
    m_selectedCellText->setEditable(false);
    m_selectedCellShadowView->addSubview(m_selectedCellText);
}

std::vector<std::shared_ptr<View>> QXTalkerWheelView::parts() const
{
    return { m_pickerView, m_selectedCellShadowView };
}

// Works on a copy so the inserted row stays out of the caller's list: strings "A", "B" become "空",
// "A", "B", and "A" sits on row 1. Model lists get no extra row, so their row 0 is a real entry.
// The source type and show key are read here, so they must be set before the entries arrive.
Value QXTalkerWheelView::acceptDataSource(const Value& entries)
{
    Value copy = entries.copy();
    if (m_panel.dataSourceType() == QXTalkerDataSourceType::Strings)
        copy.insert(0, Value("空"));
    else if (m_panel.dataSourceType() == QXTalkerDataSourceType::Dictionaries)
        copy.insert(0, Value::dictionary({ { m_panel.showKey(), Value("空") } }));
    // With entries and nothing chosen, the wheel starts on the first entry, not on the empty one.
    if (m_panel.pickerViewSelectedRow() == 0 && entries.count() > 0)
        m_panel.setPickerViewSelectedRow(0);
    return copy;
}

void QXTalkerWheelView::dataSourceChanged()
{
    m_pickerView->reloadAllComponents();
}

void QXTalkerWheelView::fill(View& content)
{
    content.addSubview(m_pickerView);
    m_pickerView->reloadAllComponents();
}

// Row 0 yields no text unless the entries are models, where it is a real entry. Rows outside the
// list also yield an empty string, which showStripText takes as a request for no strip.
std::string QXTalkerWheelView::stripTextOfRow(long row) const
{
    const Value& entries = m_panel.dataSource();
    if ((row >= 1 || m_panel.dataSourceType() == QXTalkerDataSourceType::Models) && row >= 0 && static_cast<size_t>(row) < entries.count())
        return m_panel.textOfEntry(entries.at(static_cast<size_t>(row)));
    return {};
}

void QXTalkerWheelView::rest()
{
    // Clamps a stored row that no longer fits the list: row 9 of 5 entries becomes 4. The inner
    // max keeps the upper bound at 0 for an empty list, since clamp needs a bound that is not
    // below the lower one.
    long row = std::clamp<long>(static_cast<long>(m_panel.pickerViewSelectedRow()), 0, std::max<long>(0, static_cast<long>(m_panel.dataSource().count()) - 1));
    showStripText(stripTextOfRow(row));
    m_pickerView->selectRow(row, 0, false);
}

// Takes the row from the wheel itself, not from the panel's stored selection, which turning the
// wheel does not update here. The empty choice is handed over as an empty string, or as a
// dictionary with an empty string under the show key, so the placeholder "空" shown on the wheel is
// not passed on.
void QXTalkerWheelView::commit()
{
    const Value& entries = m_panel.dataSource();
    if (entries.count() == 0)
        return;
    long row = m_pickerView->selectedRowInComponent(0);
    Value result;
    if (row >= 1 && static_cast<size_t>(row) < entries.count())
        result = entries.at(static_cast<size_t>(row));
    else if (m_panel.dataSourceType() == QXTalkerDataSourceType::Strings)
        result = Value("");
    else if (m_panel.dataSourceType() == QXTalkerDataSourceType::Dictionaries)
        result = Value::dictionary({ { m_panel.showKey(), Value("") } });
    else
        result = entries.at(0);
    m_panel.handPick(result);
}

void QXTalkerWheelView::showStripText(const std::string& text)
{
    double width = screenWidth();
    double height = screenHeight();
    double scale = width / 320;
    double top = height - QXTalkerView::restingHeight;
    // The font size used for the test grows with the screen: 17 at a width of 320, 34 at 640. Text
    // that fits on one line at that size needs no strip, and the panel returns to its resting
    // height.
    if (text.empty() || lineWidth(text, scale * 17) <= width) {
        m_selectedCellShadowView->removeFromSuperview();
        m_stripHeight = 0;
        m_panel.slidePanel(top, QXTalkerView::restingHeight, [this, width] { m_pickerView->setFrame(Rect(0, QXTalkerView::toolBarHeight, width, QXTalkerView::chooserHeight)); }, true);
        return;
    }
    double textHeightInStrip = textHeight(text, 12, width - 30);
    // The strip is the wrapped text height plus 8, capped at 60: a text height of 30 gives 38,
    // while 52 and 80 both give 60.
    double strip = textHeightInStrip > 52 ? 60 : textHeightInStrip + 8;
    m_stripHeight = strip;
    m_selectedCellText->setText(text);
    m_selectedCellText->setContentOffset(Point(0, 8));
    if (!m_selectedCellShadowView->superview())
        m_panel.customTalkerView()->addSubview(m_selectedCellShadowView);
    // The panel's top rises by as much as its height grows, so its bottom edge stays put. With a
    // strip of 38 the panel is 298 high and the wheel runs from 82 to 298.
    m_panel.slidePanel(top - strip, QXTalkerView::restingHeight + strip, [this, width, strip] {
        m_selectedCellShadowView->setFrame(Rect(-0.5, QXTalkerView::toolBarHeight, width + 1, strip + 0.5));
        m_selectedCellText->setFrame(Rect(10, 2, width + 1 - 21, strip + 0.5 - 6.5));
        m_pickerView->setFrame(Rect(0, QXTalkerView::toolBarHeight + strip, width, QXTalkerView::chooserHeight));
    },
        true);
}

// Does nothing unless the strip is in the view tree. Without keepStrip the strip is flattened to
// zero height but stays attached with m_stripHeight intact, so a later call with keepStrip can
// open it again at its former height.
void QXTalkerWheelView::searchEnded(bool keepStrip)
{
    if (!m_selectedCellShadowView->superview())
        return;
    double width = screenWidth();
    double top = screenHeight() - QXTalkerView::restingHeight;
    double strip = m_stripHeight;
    if (!keepStrip) {
        m_panel.slidePanel(top, QXTalkerView::restingHeight, [this, width] {
            m_selectedCellShadowView->setFrame(Rect(-0.5, QXTalkerView::toolBarHeight, width + 1, 0));
            m_pickerView->setFrame(Rect(0, 43.5, width, QXTalkerView::chooserHeight));
        },
            true);
        return;
    }
    m_panel.slidePanel(top - strip, QXTalkerView::restingHeight + strip, [this, width, strip] {
        m_selectedCellShadowView->setFrame(Rect(-0.5, QXTalkerView::toolBarHeight, width + 1, strip));
        m_pickerView->setFrame(Rect(0, QXTalkerView::toolBarHeight + strip - 0.5, width, QXTalkerView::chooserHeight));
    },
        true);
}

// Detaching the strip also makes searchEnded return early until another long entry is shown.
void QXTalkerWheelView::clear()
{
    m_selectedCellText->setText({});
    m_selectedCellShadowView->removeFromSuperview();
    m_stripHeight = 0;
}

long QXTalkerWheelView::numberOfComponentsInPickerView(PickerView&)
{
    return 1;
}

long QXTalkerWheelView::pickerViewNumberOfRowsInComponent(PickerView&, long)
{
    // A data source that is not an array gives a wheel without rows.
    return m_panel.dataSource().isArray() ? static_cast<long>(m_panel.dataSource().count()) : 0;
}

std::string QXTalkerWheelView::pickerViewTitleForRow(PickerView&, long row, long)
{
    const Value& entries = m_panel.dataSource();
    if (row < 0 || static_cast<size_t>(row) >= entries.count())
        return {};
    return m_panel.textOfEntry(entries.at(static_cast<size_t>(row)));
}

std::optional<double> QXTalkerWheelView::pickerViewRowHeightForComponent(PickerView&, long)
{
    // Rows scale with the screen width: 35 high at 320, 70 at 640.
    return screenWidth() / 320 * 35;
}

// Updates the strip alone; the choice stays in the wheel until commit.
void QXTalkerWheelView::pickerViewDidSelectRow(PickerView&, long row, long)
{
    if (m_panel.dataSource().count() == 0)
        return;
    showStripText(stripTextOfRow(row));
}
