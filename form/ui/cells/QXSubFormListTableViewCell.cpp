/*
 * Renders one line of a list field as a single multi-line label, with a mark beside it in
 * selection mode. Binding a line builds the text and lays the row out at once; the selection mode
 * decides whether the mark is in the view tree and how far the label moves. The line is held
 * weakly, and its height drives the layout while it exists.
 */
#include "form/ui/cells/QXSubFormListTableViewCell.h"

#include "foundation/QXColorMaker.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXSubFormCellModel.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using namespace qx;

namespace {

constexpr double lineInset = 10;

std::string textOf(const Value& value)
{
    if (value.isNoneOrNull())
        return {};
    return value.isString() ? value.stringValue() : value.description();
}

}

QXSubFormListTableViewCell::QXSubFormListTableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier))
{
    setBackgroundColor(QXColorMaker::greenD6EFE2WithAlpha(1));
    contentView()->setBackgroundColor(QXColorMaker::greenD6EFE2WithAlpha(1));
    setSelectionStyle(TableViewCellSelectionStyle::None);
    m_lineView = std::make_shared<Label>();
    m_lineView->setBackgroundColor(Color::clearColor());
    m_lineView->setFont(Font::systemFontOfSize(14));
    m_lineView->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    m_lineView->setNumberOfLines(0);
    contentView()->addSubview(m_lineView);
    // The mark is created here but joins the content view only in setIsDeleting.
    m_markView = std::make_shared<ImageView>(Rect(10, 0, markSize, markSize));
    m_markView->setImage(ImageCatalog::named("icon_selected0"));
}

QXSubFormListTableViewCell::~QXSubFormListTableViewCell() = default;

// Two fields Name and Age with the values Ann and 5 give "Name：Ann", a line break and "Age：5".
// Null entries are skipped before the break is added, so they leave no blank line.
std::string QXSubFormListTableViewCell::lineText(const QXSubFormCellModel& line)
{
    std::string text;
    for (auto& field : line.fieldsArray()) {
        if (!field)
            continue;
        if (!text.empty())
            text += "\n";
        text += textOf(field->caption()) + "：" + textOf(field->value());
    }
    return text;
}

void QXSubFormListTableViewCell::refreshWithSubFormModel(const std::shared_ptr<QXSubFormCellModel>& line, const std::shared_ptr<QXFormFieldCellModel>&)
{
    m_line = line;
    m_lineView->setText(line ? lineText(*line) : std::string());
    setNeedsLayout();
    layoutSubviews();
}

void QXSubFormListTableViewCell::setIsDeleting(bool deleting)
{
    m_isDeleting = deleting;
    m_lineView->setUserInteractionEnabled(!deleting);
    if (deleting)
        contentView()->addSubview(m_markView);
    else
        m_markView->removeFromSuperview();
    setNeedsLayout();
}

void QXSubFormListTableViewCell::setSelected(bool selected, bool animated)
{
    TableViewCell::setSelected(selected, animated);
    m_markView->setImage(ImageCatalog::named(selected ? "icon_selected1" : "icon_selected0"));
}

// In a row 320 wide the label starts at 10 and is 300 wide; in selection mode it starts at 50 and
// is 260 wide. Once the line is gone the row's own height is used, and the lower bound of 0 covers
// rows narrower than the insets.
void QXSubFormListTableViewCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    auto line = m_line.lock();
    double height = line ? line->height() : bounds().height();
    double left = m_isDeleting ? selectionShift : 0;
    m_lineView->setFrame(Rect(left + lineInset, 0, std::max(0.0, bounds().width() - left - 2 * lineInset), height));
    m_markView->setFrame(Rect(10, (height - markSize) / 2, markSize, markSize));
}
