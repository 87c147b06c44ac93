/*
 * Builds, lays out and paints one table row. Labels and the image view are made on first request
 * inside a content view, while the backgrounds, accessory view and delete button sit directly in
 * the cell. Setters mostly store state and ask for a new layout or display; layoutSubviews then
 * turns that state into frames and subview order, and draw paints what has no view of its own: the
 * plain selection fill, selection circle, accessory marks and separator. Layout and drawing test
 * the same flags, so a change to when something shows usually has to be made in both.
 */
#include "platform/ui/TableViewCell.h"

#include "platform/gfx/GraphicsContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cmath>

namespace qx {

namespace {

// Shared by accessoryWidth and draw, so the room reserved at the row's end and the mark painted
// there stay lined up.
constexpr double accessorySize = 20;

Color selectionColor()
{
    return Color::fromRGB255(217, 217, 217);
}

} // namespace

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect(0, 0, 320, defaultHeight))
    , m_style(style)
    , m_reuseIdentifier(std::move(reuseIdentifier))
{
    setBackgroundColor(Color::whiteColor());
    // Created here but not yet added to the cell; the first layout pass does that. Labels and
    // images can still be put into it before then.
    m_contentView = std::make_shared<View>(bounds());
    m_contentView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
}

TableViewCell::~TableViewCell() = default;

// Clears only the delete button and the highlight. Texts, image, accessory, selection and editing
// state survive, so whoever reuses the cell has to set them again.
void TableViewCell::prepareForReuse()
{
    hideDeleteConfirmation();
    setHighlighted(false);
}

// Asking for the label creates it, with a font fixed by the style at that moment. Code that only
// wants to know whether there is text should read m_textLabel instead, as description does.
std::shared_ptr<Label> TableViewCell::textLabel()
{
    if (!m_textLabel) {
        m_textLabel = std::make_shared<Label>();
        m_textLabel->setFont(Font::systemFontOfSize(m_style == TableViewCellStyle::Subtitle ? 18 : 17));
        m_contentView->addSubview(m_textLabel);
        setNeedsLayout();
    }
    return m_textLabel;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel()
{
    // The Default style has no detail label, so callers must be ready for null.
    if (m_style == TableViewCellStyle::Default)
        return nullptr;
    if (!m_detailTextLabel) {
        m_detailTextLabel = std::make_shared<Label>();
        bool small = m_style == TableViewCellStyle::Subtitle;
        m_detailTextLabel->setFont(Font::systemFontOfSize(small ? 12 : 17));
        m_detailTextLabel->setTextColor(m_style == TableViewCellStyle::Value1 ? Color::fromRGB255(142, 142, 147) : Color::blackColor());
        if (m_style == TableViewCellStyle::Value1)
            m_detailTextLabel->setTextAlignment(TextAlignment::Right);
        m_contentView->addSubview(m_detailTextLabel);
        setNeedsLayout();
    }
    return m_detailTextLabel;
}

std::shared_ptr<ImageView> TableViewCell::imageView()
{
    if (!m_imageView) {
        m_imageView = std::make_shared<ImageView>();
        m_contentView->addSubview(m_imageView);
        setNeedsLayout();
    }
    return m_imageView;
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type)
{
    m_accessoryType = type;
    setNeedsLayout();
    setNeedsDisplay();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view)
{
    // The old view leaves first, so the cell holds at most one accessory view. Passing null brings
    // back the mark of the accessory type.
    if (m_accessoryView)
        m_accessoryView->removeFromSuperview();
    m_accessoryView = std::move(view);
    if (m_accessoryView)
        addSubview(m_accessoryView);
    setNeedsLayout();
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> view)
{
    if (m_backgroundView)
        m_backgroundView->removeFromSuperview();
    // Not added to the cell here; the next layout inserts it at the bottom of the subviews.
    m_backgroundView = std::move(view);
    setNeedsLayout();
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view)
{
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->removeFromSuperview();
    // This view is a subview only while the selection shows, so layout decides when to insert and
    // remove it.
    m_selectedBackgroundView = std::move(view);
    setNeedsLayout();
}

// The second argument is ignored and the change is immediate. Layout is needed to insert or remove
// a selected background view, display to repaint the fill or the selection circle.
void TableViewCell::setSelected(bool selected, bool)
{
    m_selected = selected;
    setNeedsLayout();
    setNeedsDisplay();
}

void TableViewCell::setHighlighted(bool highlighted, bool)
{
    m_highlighted = highlighted;
    // Reads the fields rather than the getters, so highlighting a row never creates labels it
    // doesn't use.
    if (m_textLabel)
        m_textLabel->setHighlighted(highlighted);
    if (m_detailTextLabel)
        m_detailTextLabel->setHighlighted(highlighted);
    setNeedsLayout();
    setNeedsDisplay();
}

void TableViewCell::setEditing(bool editing, bool)
{
    m_editing = editing;
    // Leaving editing also takes away an open delete button; entering it leaves the button alone.
    if (!editing)
        hideDeleteConfirmation();
    setNeedsLayout();
}

void TableViewCell::setShowsSelectionControl(bool shows)
{
    m_showsSelectionControl = shows;
    setNeedsLayout();
}

// Room taken from the content view at the row's end, margins included. An accessory view wins over
// the type: a view 30 wide takes 45. Otherwise the detail disclosure type takes 2 * 20 + 20 = 60
// and the other marks 35.
double TableViewCell::accessoryWidth() const
{
    if (m_accessoryView)
        return m_accessoryView->bounds().width() + 15;
    switch (m_accessoryType) {
    case TableViewCellAccessoryType::None:
        return 0;
    case TableViewCellAccessoryType::DetailDisclosureButton:
        return 2 * accessorySize + 20;
    default:
        return accessorySize + 15;
    }
}

void TableViewCell::showDeleteConfirmation(const std::string& title, std::function<void()> onDelete)
{
    // Drops a button already shown, so a second call replaces the title and action instead of
    // stacking buttons.
    hideDeleteConfirmation();
    m_deleteButton = std::make_shared<Button>();
    m_deleteButton->setBackgroundColor(Color::fromRGB255(255, 59, 48));
    m_deleteButton->setTitle(title);
    m_deleteButton->setTitleColor(Color::whiteColor());
    m_deleteButton->titleLabel()->setFont(Font::systemFontOfSize(15));
    m_deleteButton->addAction(ControlEventTouchUpInside, [onDelete = std::move(onDelete)](Control&) {
        if (onDelete)
            onDelete();
    });
    // The title's width is rounded up and padded by 30: a title 41.3 wide gives a button of 72,
    // placed at x 248 in a cell 320 wide.
    double width = std::ceil(m_deleteButton->sizeThatFits({}).width) + 30;
    Rect b = bounds();
    m_deleteButton->setFrame({ b.width() - width, 0, width, b.height() });
    addSubview(m_deleteButton);
    setNeedsLayout();
    layoutIfNeeded();
}

void TableViewCell::hideDeleteConfirmation()
{
    if (!m_deleteButton)
        return;
    m_deleteButton->removeFromSuperview();
    m_deleteButton.reset();
    setNeedsLayout();
}

void TableViewCell::layoutSubviews()
{
    Rect b = bounds();
    if (m_backgroundView) {
        m_backgroundView->setFrame(b);
        if (m_backgroundView->superview().get() != this)
            insertSubviewAt(m_backgroundView, 0);
    }
    if (m_selectedBackgroundView) {
        // With the selection control showing, the circle alone tells the state, so the background
        // stays out. Draw applies the same condition to its plain fill.
        bool shown = (m_selected || m_highlighted) && m_selectionStyle != TableViewCellSelectionStyle::None && !m_showsSelectionControl;
        if (shown) {
            m_selectedBackgroundView->setFrame(b);
            insertSubviewAt(m_selectedBackgroundView, m_backgroundView ? 1 : 0);
        } else {
            m_selectedBackgroundView->removeFromSuperview();
        }
    }
    // With a delete button both edges move left by its width, so the content slides aside without
    // shrinking. In a cell 320 wide with no accessory and a button of 72, it runs from -72 to 248
    // and is still 320 wide.
    double left = m_showsSelectionControl ? editingIndent : 0;
    double right = b.width() - (m_editing ? 0 : accessoryWidth());
    if (m_deleteButton)
        left -= m_deleteButton->frame().width();
    if (m_deleteButton)
        right -= m_deleteButton->frame().width();
    // The content view goes in just above the backgrounds, so that views a cell class added to the
    // cell itself before the first layout (buttons at the row's end) stay above it and take touches.
    if (m_contentView->superview().get() != this) {
        // Counts the backgrounds really present, since either may be unset and the selected one
        // may be out of the cell.
        size_t backgrounds = 0;
        for (auto& subview : subviews()) {
            if (subview == m_backgroundView || subview == m_selectedBackgroundView)
                ++backgrounds;
        }
        insertSubviewAt(m_contentView, backgrounds);
    }
    m_contentView->setFrame({ left, 0, std::max(0.0, right - left), b.height() });
    if (m_deleteButton)
        bringSubviewToFront(m_deleteButton.get());
    if (m_accessoryView) {
        Size size = m_accessoryView->bounds().size;
        // accessoryWidth is the view's width plus 15, so the view starts at `right` and leaves 15
        // to its right: one 30 wide in a 320 cell spans 275 to 305.
        m_accessoryView->setFrame({ right + (accessoryWidth() - 15 - size.width), (b.height() - size.height) / 2, size.width, size.height });
        m_accessoryView->setHidden(m_editing);
    }

    // The standard parts of the style.
    Rect content = m_contentView->bounds();
    double x = 15;
    // An image view without an image takes no room. With an image 29 wide the text starts at 15 +
    // 29 + 15 = 59.
    if (m_imageView && m_imageView->image()) {
        Size size = m_imageView->image().size();
        m_imageView->setFrame({ x, (content.height() - size.height) / 2, size.width, size.height });
        x += size.width + 15;
    } else if (m_imageView) {
        m_imageView->setFrame({ x, 0, 0, 0 });
    }
    double available = std::max(0.0, content.width() - x - 15);
    // A missing or empty label measures zero, so in the Subtitle style the other label is centred
    // alone.
    auto fit = [&](const std::shared_ptr<Label>& label) {
        return label && !label->text().empty() ? label->sizeThatFits({ available, 0 }) : Size();
    };
    Size text = fit(m_textLabel);
    Size detail = fit(m_detailTextLabel);
    switch (m_style) {
    case TableViewCellStyle::Default:
        if (m_textLabel)
            m_textLabel->setFrame({ x, 0, available, content.height() });
        break;
    case TableViewCellStyle::Subtitle: {
        // Both lines are centred as one block: heights 21 and 15 in a row of 44 put the text at y
        // 4 and the detail at 25.
        double total = text.height + detail.height;
        double y = (content.height() - total) / 2;
        if (m_textLabel)
            m_textLabel->setFrame({ x, y, std::min(available, text.width), text.height });
        if (m_detailTextLabel)
            m_detailTextLabel->setFrame({ x, y + text.height, std::min(available, detail.width), detail.height });
        break;
    }
    case TableViewCellStyle::Value1: {
        // The detail is given its width first and the text gets the rest less a gap of 10: of 255
        // available, a detail of 80 leaves the text at most 165.
        double detailWidth = std::min(detail.width, available);
        if (m_detailTextLabel)
            m_detailTextLabel->setFrame({ content.width() - 15 - detailWidth, (content.height() - detail.height) / 2, detailWidth, detail.height });
        if (m_textLabel)
            m_textLabel->setFrame({ x, (content.height() - text.height) / 2, std::max(0.0, std::min(text.width, available - detailWidth - 10)), text.height });
        break;
    }
    case TableViewCellStyle::Value2: {
        // A fixed label column keeps the details of successive rows aligned whatever their text.
        // Without an image the detail starts at 15 + 67 + 6 = 88.
        double labelWidth = 67;
        if (m_textLabel)
            m_textLabel->setFrame({ x, (content.height() - text.height) / 2, labelWidth, text.height });
        if (m_detailTextLabel)
            m_detailTextLabel->setFrame({ x + labelWidth + 6, (content.height() - detail.height) / 2, std::max(0.0, available - labelWidth - 6), detail.height });
        break;
    }
    }
}

// In a row 10 high, for instance, the circle of 22 starts at y -6, outside the bounds.
Rect TableViewCell::paintExtent() const
{
    // The selection circle and the accessory marks keep their sizes in a cell of any size.
    return View::paintExtent().insetBy(-40, -40);
}

// Positions are worked out from the size of `rect` alone, so it has to be the whole cell and not
// just a part needing repaint. The selection fill comes first because it would cover the marks.
void TableViewCell::draw(GraphicsContext& context, const Rect& rect)
{
    bool showsSelection = (m_selected || m_highlighted) && m_selectionStyle != TableViewCellSelectionStyle::None
        && !m_selectedBackgroundView && !m_showsSelectionControl;
    if (showsSelection)
        context.fillRect(rect, selectionColor());
    if (m_showsSelectionControl) {
        Rect circle { 11, (rect.height() - 22) / 2, 22, 22 };
        if (m_selected) {
            context.setFillColor(Color(0, 122 / 255.0, 1));
            context.fillEllipse(circle);
            context.setStrokeColor(Color::whiteColor());
            context.setLineWidth(2);
            context.beginPath();
            // In a row of 44 the tick runs from (17, 22) down to (21, 26) and up to (27, 18).
            context.moveTo({ circle.x() + 6, circle.midY() });
            context.addLineTo({ circle.x() + 10, circle.midY() + 4 });
            context.addLineTo({ circle.x() + 16, circle.midY() - 4 });
            context.strokePath();
        } else {
            context.setStrokeColor(Color::fromWhite(0.78));
            context.setLineWidth(1);
            // The half-point inset keeps the whole stroke, 1 wide, inside the circle's rect.
            context.strokeEllipse(circle.insetBy(0.5, 0.5));
        }
    }
    if (!m_accessoryView && !m_editing && m_accessoryType != TableViewCellAccessoryType::None) {
        // Centre of the mark: 295 in a cell 320 wide, the middle of the 285 to 305 left between
        // the content view and the margin.
        double x = rect.width() - 15 - accessorySize / 2;
        double y = rect.height() / 2;
        context.setLineWidth(2);
        if (m_accessoryType == TableViewCellAccessoryType::Checkmark) {
            context.setStrokeColor(tintColor());
            context.beginPath();
            context.moveTo({ x - 7, y });
            context.addLineTo({ x - 2, y + 5 });
            context.addLineTo({ x + 7, y - 6 });
            context.strokePath();
        } else {
            context.setStrokeColor(Color::fromRGB255(199, 199, 204));
            context.beginPath();
            context.moveTo({ x - 3, y - 6 });
            context.addLineTo({ x + 3, y });
            context.addLineTo({ x - 3, y + 6 });
            context.strokePath();
        }
    }
    if (m_separatorStyle == TableViewCellSeparatorStyle::SingleLine) {
        double hairline = 0.5;
        // The line lies inside the bottom edge: in a row of 44 by 320 with a left inset of 15, it
        // fills y 43.5 to 44 from x 15 to 320.
        context.fillRect({ m_separatorInset.left, rect.height() - hairline, rect.width() - m_separatorInset.left - m_separatorInset.right, hairline },
            m_separatorColor);
    }
}

std::string TableViewCell::description() const
{
    std::string text = m_textLabel ? m_textLabel->text() : std::string();
    return View::description() + (text.empty() ? "" : " text=\"" + text + "\"") + (m_selected ? " selected" : "");
}

} // namespace qx
