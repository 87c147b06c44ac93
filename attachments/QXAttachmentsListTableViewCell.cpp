/*
 * Builds and fills one file row of the attachment list, and turns its arrow as the action row
 * folds out or in. The constructor creates the subviews without frames;
 * refreshWithAttachmentsModel lays them out for the current mode and fills them from the record,
 * so setIsDeleting has to be called before it. A tap on the arrow flips the record's selection
 * flag first and then tells the delegate, which acts on the flag. Record and delegate are held
 * weakly, so either may be gone when a tap arrives.
 */
#include "attachments/QXAttachmentsListTableViewCell.h"

#include "attachments/QXAttachmentFileNames.h"
#include "attachments/QXAttachmentsListTableViewCellDelegate.h"
#include "attachments/QXAttachmentsModel.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXLabel.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <numbers>

using namespace qx;

QXAttachmentsListTableViewCell::QXAttachmentsListTableViewCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier)
{
    m_fileImageView = std::make_shared<ImageView>();
    contentView()->addSubview(m_fileImageView);
    m_titleLabel = std::make_shared<QXLabel>();
    m_titleLabel->setBackgroundColor(Color::clearColor());
    m_titleLabel->setFont(Font::systemFontOfSize(12));
    m_titleLabel->setNumberOfLines(0);
    m_titleLabel->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    m_titleLabel->setVerticalAlignment(QXVerticalAlignmentTop);
    contentView()->addSubview(m_titleLabel);
    m_fileSizeLabel = std::make_shared<Label>();
    m_fileSizeLabel->setBackgroundColor(Color::clearColor());
    m_fileSizeLabel->setFont(Font::systemFontOfSize(11));
    m_fileSizeLabel->setTextColor(Color::grayColor());
    contentView()->addSubview(m_fileSizeLabel);
    m_showActionButton = std::make_shared<Button>();
    m_showActionButton->setImage(ImageCatalog::named("icon_down_in_field"));
    m_showActionButton->setContentEdgeInsets({ 15, 15, 15, 15 });
    m_showActionButton->addAction(ControlEventTouchUpInside, [this](Control& sender) { showAction(static_cast<Button&>(sender)); });
    contentView()->addSubview(m_showActionButton);
}

QXAttachmentsListTableViewCell::~QXAttachmentsListTableViewCell() = default;

void QXAttachmentsListTableViewCell::refreshWithAttachmentsModel(const std::shared_ptr<QXAttachmentsModel>& record)
{
    m_model = record;
    double width = Screen::mainScreen().bounds().width();
    double shift = m_isDeleting ? 40 : 0;
    m_fileImageView->setFrame(Rect(10 + shift, 5, 40, 40));
    m_titleLabel->setFrame(Rect(60 + shift, 5, width - 110, 30));
    m_fileSizeLabel->setFrame(Rect(60 + shift, 35, width - 110, 10));
    // The turn is undone before the frame is set, so that the frame is laid on an upright button;
    // a reused row may still be turned from its last record.
    m_showActionButton->setTransform(AffineTransform());
    // In batch mode the button starts 10 points before the right edge, and its inset of 15 puts
    // the picture 5 points past that edge.
    m_showActionButton->setFrame(Rect(m_isDeleting ? width - 10 : width - 50, 0, 50, 50));
    if (!record)
        return;
    m_fileImageView->setImage(ImageCatalog::named(record->imageName()));
    m_titleLabel->setText(QXAttachmentFileNames::shownName(*record));
    bool known = QXCommonUtil::checkNotNull(record->fileLength());
    m_fileSizeLabel->setText(known ? "大小：" + QXCommonUtil::getFileSizeString(record->fileLength()) : std::string("大小：未知"));
    m_showActionButton->setTransform(record->isSelected() ? AffineTransform::rotation(std::numbers::pi) : AffineTransform());
}

void QXAttachmentsListTableViewCell::showAction(Button& button)
{
    auto record = m_model.lock();
    if (m_isDeleting || !record)
        return;
    button.setUserInteractionEnabled(false);
    // Flipped before the delegate hears of it: the list folds the action row out when it finds the
    // flag set, and otherwise just closes the open one.
    record->setIsSelected(!record->isSelected());
    // The row may show another record by the time the turn ends (a table reload reuses it): the
    // last step turns the arrow for the record it shows then.
    std::weak_ptr<View> arrow = button.shared_from_this();
    auto weakRow = qx::weakFrom(this);
    // Two steps of 0.15 seconds: a quarter turn first, then on to the half turn or back to
    // upright, whichever the flag then asks for.
    View::animate(arrowStepSeconds, [&button] { button.setTransform(AffineTransform::rotation(std::numbers::pi / 2)); }, [arrow, weakRow](bool) {
        View::animate(arrowStepSeconds, qx::weakLambda(arrow, weakRow, [](View& view, QXAttachmentsListTableViewCell& row) {
            auto shown = row.model();
            view.setTransform(shown && shown->isSelected() ? AffineTransform::rotation(std::numbers::pi) : AffineTransform());
        }));
    });
    if (auto delegate = m_delegate.lock())
        delegate->attachmentsCellShowActionCellWithAttachmentsModel(*this, record);
    button.setUserInteractionEnabled(true);
}
