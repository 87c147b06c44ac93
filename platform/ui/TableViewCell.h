/*
 * Holds the state of one table row and the views that make it up. The cell's own settings, such as
 * its accessory, backgrounds and selection style, sit beside flags the table pushes in, such as
 * editing, the selection control and the separator, and layout and drawing are overridden here to
 * work from this one object. Standard labels, the image view and the delete button are separate
 * shared views, so they can be absent while the cell exists.
 */
#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace qx {

// Forward declarations are enough here because the header only names these types in shared
// pointers; code that calls into a returned label or button must include its header.
class Button;
class ImageView;
class Label;

enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class TableViewCellAccessoryType { None, DisclosureIndicator, DetailDisclosureButton, Checkmark, DetailButton };
enum class TableViewCellSelectionStyle { None, Blue, Gray, Default };
enum class TableViewCellSeparatorStyle { None, SingleLine };

// One row of a table. Content goes into contentView; the standard labels and image view are made
// on first use and laid out by the style. The accessory sits at the right; while the table is
// editing with multiple selection a selection circle sits at the left; a row swiped to the left
// shows its delete button.
class TableViewCell : public View {
public:
    static constexpr double defaultHeight = 44;
    static constexpr double editingIndent = 38;

    // The style and the reuse identifier are fixed here: neither has a setter, so a cell that
    // needs another style has to be a new cell.
    explicit TableViewCell(TableViewCellStyle = TableViewCellStyle::Default, std::string reuseIdentifier = {});
    ~TableViewCell() override;

    std::string className() const override { return "TableViewCell"; }

    TableViewCellStyle style() const { return m_style; }
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    // Called when the table hands the cell out again; subclasses reset their content here.
    virtual void prepareForReuse();

    // There is no setter: callers put subviews into this view but cannot swap it for another.
    std::shared_ptr<View> contentView() const { return m_contentView; }
    // These three getters are not const because a first call may create the view; merely asking
    // for a label therefore changes the cell.
    std::shared_ptr<Label> textLabel();
    std::shared_ptr<Label> detailTextLabel();
    std::shared_ptr<ImageView> imageView();

    TableViewCellAccessoryType accessoryType() const { return m_accessoryType; }
    void setAccessoryType(TableViewCellAccessoryType);
    std::shared_ptr<View> accessoryView() const { return m_accessoryView; }
    void setAccessoryView(std::shared_ptr<View>);
    TableViewCellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    // Only stores the value and requests no redraw by itself, as do setSeparatorInset and
    // setSeparator.
    void setSelectionStyle(TableViewCellSelectionStyle style) { m_selectionStyle = style; }
    std::shared_ptr<View> backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<View>);
    std::shared_ptr<View> selectedBackgroundView() const { return m_selectedBackgroundView; }
    void setSelectedBackgroundView(std::shared_ptr<View>);
    EdgeInsets separatorInset() const { return m_separatorInset; }
    void setSeparatorInset(const EdgeInsets& inset) { m_separatorInset = inset; }

    bool isSelected() const { return m_selected; }
    // The default for animated is taken from the static type at the call, so an override should
    // repeat the same default.
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted, bool animated = false);
    bool isEditing() const { return m_editing; }
    virtual void setEditing(bool editing, bool animated = false);

    // Set by the table.
    void setShowsSelectionControl(bool shows);
    bool showsSelectionControl() const { return m_showsSelectionControl; }
    void setSeparator(TableViewCellSeparatorStyle style, const Color& color)
    {
        m_separatorStyle = style;
        m_separatorColor = color;
    }
    // The button pointer doubles as the state: non-null means the confirmation is showing, so no
    // separate flag can disagree with it.
    bool isShowingDeleteConfirmation() const { return m_deleteButton != nullptr; }
    std::shared_ptr<Button> deleteConfirmationButton() const { return m_deleteButton; }
    void showDeleteConfirmation(const std::string& title, std::function<void()> onDelete);
    void hideDeleteConfirmation();

    void layoutSubviews() override;
    void draw(GraphicsContext&, const Rect&) override;
    Rect paintExtent() const override;
    std::string description() const override;

private:
    double accessoryWidth() const;

    TableViewCellStyle m_style;
    std::string m_reuseIdentifier;
    std::shared_ptr<View> m_contentView;
    std::shared_ptr<Label> m_textLabel;
    std::shared_ptr<Label> m_detailTextLabel;
    std::shared_ptr<ImageView> m_imageView;
    std::shared_ptr<View> m_accessoryView;
    std::shared_ptr<View> m_backgroundView;
    std::shared_ptr<View> m_selectedBackgroundView;
    // Must be null whenever the confirmation is hidden, since isShowingDeleteConfirmation tests
    // only this pointer.
    std::shared_ptr<Button> m_deleteButton;
    TableViewCellAccessoryType m_accessoryType { TableViewCellAccessoryType::None };
    TableViewCellSelectionStyle m_selectionStyle { TableViewCellSelectionStyle::Default };
    TableViewCellSeparatorStyle m_separatorStyle { TableViewCellSeparatorStyle::SingleLine };
    Color m_separatorColor { Color::fromRGB255(200, 199, 204) };
    EdgeInsets m_separatorInset { 0, 15, 0, 0 };
    // Selected and highlighted are separate flags, so a cell can be either, both or neither.
    bool m_selected { false };
    bool m_highlighted { false };
    bool m_editing { false };
    bool m_showsSelectionControl { false };
};

} // namespace qx
