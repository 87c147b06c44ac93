/*
 * Shows one finished download and the arrow that opens or closes its action row. refreshWithModel
 * binds the record, fills the views and sets the arrow's half turn from the record's selection
 * flag, then calls layoutForDeleting, which picks the frames by m_isDeleting. A tap runs
 * showAction, which toggles the flag on the shared record, starts the turn and tells the delegate.
 * Setting isDeleting only stores the value, so a row takes its other layout at the next
 * refreshWithModel.
 */
#include "attachments/QXFileFinishedDownTableViewCell.h"

#include "attachments/QXFileFinishedDownTableViewCellDelegate.h"
#include "attachments/QXFileModel.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXLabel.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <numbers>

using namespace qx;

namespace {

std::shared_ptr<Label> smallGrayLabel()
{
    auto label = std::make_shared<Label>();
    label->setBackgroundColor(Color::clearColor());
    label->setFont(Font::systemFontOfSize(11));
    label->setTextColor(Color::grayColor());
    return label;
}

} // namespace

QXFileFinishedDownTableViewCell::QXFileFinishedDownTableViewCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier)
{
    setBackgroundColor(Color::clearColor());
    m_fileImageView = std::make_shared<ImageView>();
    contentView()->addSubview(m_fileImageView);

    m_titleLabel = std::make_shared<QXLabel>();
    m_titleLabel->setBackgroundColor(Color::clearColor());
    m_titleLabel->setFont(Font::systemFontOfSize(12));
    m_titleLabel->setNumberOfLines(0);
    m_titleLabel->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    m_titleLabel->setVerticalAlignment(QXVerticalAlignmentTop);
    contentView()->addSubview(m_titleLabel);

    m_dateLabel = smallGrayLabel();
    contentView()->addSubview(m_dateLabel);
    m_fileSizeLabel = smallGrayLabel();
    contentView()->addSubview(m_fileSizeLabel);

    m_showActionButton = std::make_shared<Button>();
    m_showActionButton->setImage(ImageCatalog::named("icon_down_in_field"));
    m_showActionButton->setImageEdgeInsets({ 15, 15, 15, 15 });
    m_showActionButton->addAction(ControlEventTouchUpInside, [this](Control& sender) { showAction(static_cast<Button&>(sender)); });
    contentView()->addSubview(m_showActionButton);
    layoutForDeleting();
}

QXFileFinishedDownTableViewCell::~QXFileFinishedDownTableViewCell() = default;

void QXFileFinishedDownTableViewCell::layoutForDeleting()
{
    double width = Screen::mainScreen().bounds().width();
    // On a 320-point screen the icon starts at 10, the title runs from 60 to 270 and the button
    // from 270 to 320. While deleting, icon and texts shift right by 40 and the button starts at
    // 310; its image, inset by 15, begins at 325, past the screen's edge.
    double x = m_isDeleting ? 50 : 10;
    double textX = x + 50;
    m_fileImageView->setFrame(Rect(x, 5, 40, 40));
    m_titleLabel->setFrame(Rect(textX, 5, width - 110, 30));
    // With 210 points of text width, the date gets 140 and the size the remaining 70.
    m_dateLabel->setFrame(Rect(textX, 35, (width - 110) * 2 / 3, 10));
    m_fileSizeLabel->setFrame(Rect(textX + (width - 110) * 2 / 3, 35, (width - 110) / 3, 10));
    // The frame is set with the turn taken off, so the turn stays about the button's centre.
    AffineTransform turn = m_showActionButton->transform();
    m_showActionButton->setTransform(AffineTransform());
    m_showActionButton->setFrame(Rect(m_isDeleting ? width - 10 : width - 50, 0, 50, 50));
    m_showActionButton->setTransform(turn);
}

void QXFileFinishedDownTableViewCell::refreshWithModel(const std::shared_ptr<QXFileModel>& record)
{
    // A null record is stored too, which makes showAction do nothing. The former record's image
    // and texts stay, but the arrow goes back to its unturned position.
    m_fileModel = record;
    if (record) {
        m_fileImageView->setImage(ImageCatalog::named(QXFileModel::text(record->imageName())));
        m_titleLabel->setText(record->shownName());
        m_dateLabel->setText(QXFileModel::text(record->time()));
        m_fileSizeLabel->setText(QXCommonUtil::getFileSizeString(record->fileLength()));
    }
    bool selected = record && record->isSelected();
    m_showActionButton->setTransform(selected ? AffineTransform::rotation(std::numbers::pi) : AffineTransform());
    layoutForDeleting();
}

void QXFileFinishedDownTableViewCell::showAction(Button& button)
{
    if (m_isDeleting || !m_fileModel)
        return;
    // The local pointer pins the tapped record. If the delegate refreshes this row, m_fileModel
    // changes, yet the toggle and the delegate call must concern the same record.
    std::shared_ptr<QXFileModel> record = m_fileModel;
    record->setIsSelected(!record->isSelected());
    // Two steps of a quarter turn each, so the arrow always turns the same way round.
    // The row may show another record by the time the turn ends (a table reload reuses it): the
    // last step turns the arrow for the record it shows then.
    std::weak_ptr<View> arrow = button.shared_from_this();
    auto weakRow = qx::weakFrom(this);
    View::animate(arrowStepSeconds, [&button] { button.setTransform(AffineTransform::rotation(std::numbers::pi / 2)); }, [arrow, weakRow](bool) {
        View::animate(arrowStepSeconds, qx::weakLambda(arrow, weakRow, [](View& view, QXFileFinishedDownTableViewCell& row) {
            // The flag is read when this step runs, not captured at the tap, so a second tap
            // during the turn still ends in the position that matches the record. A row without a
            // record gets the unturned arrow.
            auto shown = row.fileModel();
            view.setTransform(shown && shown->isSelected() ? AffineTransform::rotation(std::numbers::pi) : AffineTransform());
        }));
    });
    // This call stands outside the animation's completion, so the screen's reaction is not tied to
    // the end of both steps, 0.3 seconds in all.
    if (auto delegate = m_delegate.lock())
        delegate->finishedCellShowActionButtonWithFileModel(*this, record);
}
