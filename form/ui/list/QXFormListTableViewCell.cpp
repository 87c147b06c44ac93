/*
 * Builds a row's views once and fills them again whenever the cell is handed a row model. Heights,
 * texts, read state and the portrait come from that model, while this code adds the horizontal
 * layout, the colours and the slide into delete mode. The model is held weakly, so the code that
 * runs later, on a tap or when a portrait arrives, asks for it again and does nothing if it is
 * gone. The delete flag has to be set before the refresh, which reads it to place the content and
 * the mark.
 */
#include "form/ui/list/QXFormListTableViewCell.h"

#include "form/ui/QXFormListCellModel.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXImageView.h"
#include "foundation/QXScreenRegistry.h"
#include "net/QXSessionState.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

using namespace qx;

// The views made here live as long as the cell; frames and texts wait for the refresh. A radius of
// 20 on a 40 by 40 portrait, with clipping, gives a circle. Zero lines lets both labels wrap
// freely within the heights the row model supplies.
QXFormListTableViewCell::QXFormListTableViewCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier)
{
    setBackgroundColor(Color::clearColor());
    setSelectionStyle(TableViewCellSelectionStyle::None);

    m_customContentView = std::make_shared<View>();
    m_customContentView->setBackgroundColor(Color::clearColor());
    contentView()->addSubview(m_customContentView);

    m_portraitImageView = std::make_shared<QXImageView>(Rect(10, 0, 40, 40));
    m_portraitImageView->setCornerRadius(20);
    m_portraitImageView->setClipsToBounds(true);
    m_customContentView->addSubview(m_portraitImageView);

    m_titleLabel = std::make_shared<Label>();
    m_titleLabel->setBackgroundColor(Color::clearColor());
    m_titleLabel->setFont(Font::systemFontOfSize(14));
    m_titleLabel->setNumberOfLines(0);
    m_customContentView->addSubview(m_titleLabel);

    m_describeLabel = std::make_shared<Label>();
    m_describeLabel->setBackgroundColor(Color::clearColor());
    m_describeLabel->setFont(Font::systemFontOfSize(12));
    m_describeLabel->setNumberOfLines(0);
    m_customContentView->addSubview(m_describeLabel);

    m_selectedMarkImageView = std::make_shared<ImageView>();
    m_selectedMarkImageView->setImage(ImageCatalog::named("icon_selected0"));

    // These two styles stay fixed for the cell's life, unlike "body", which depends on the read
    // state and is set on refresh.
    m_style.setColor("T", QXColorMaker::gray999999WithAlpha(1));
    m_style.setColor("R", QXColorMaker::redFF3B30WithAlpha(1));
}

QXFormListTableViewCell::~QXFormListTableViewCell() = default;

void QXFormListTableViewCell::refreshWithFormListCellModel(const std::shared_ptr<QXFormListCellModel>& row)
{
    m_listModel = row;
    // The flag keeps a reused cell from adding a further tap action on a later refresh.
    if (!m_portraitTargetSet) {
        // The cell is held by a pointer only once made, so the tap's weak target is set here.
        m_portraitTargetSet = true;
        auto weakSelf = qx::weakFrom(this);
        // The cell owns the image view, which holds this action, so a strong capture of the cell
        // would form a cycle and keep both alive.
        m_portraitImageView->addActionForTouchUpInside(qx::weakLambda(this, [](QXFormListTableViewCell& self, QXImageView&) { self.showUserInfo(); }));
    }
    // Taken out before the null check, so a cell given no row, or one reused outside delete mode,
    // carries no leftover mark.
    m_selectedMarkImageView->removeFromSuperview();
    if (!row)
        return;
    const FormListCellHeight& heights = row->cellHeight();
    double width = Screen::mainScreen().size().width;

    Rect contentFrame(0, 0, width, heights.height);
    if (m_isDeleting) {
        // Centred vertically: in a row 80 high the mark's top is (80 - 26) / 2 = 27. It spans 10
        // to 36 across, just clear of the content, which starts at 40.
        m_selectedMarkImageView->setFrame(Rect(10, (heights.height - 26) / 2, 26, 26));
        m_selectedMarkImageView->setImage(ImageCatalog::named(isSelected() ? "icon_selected1" : "icon_selected0"));
        contentView()->addSubview(m_selectedMarkImageView);
        contentFrame.origin.x = contentShift;
    }
    // The content keeps its height at once and slides sideways into or out of delete mode.
    Rect current = m_customContentView->frame();
    // The old x is kept so that the animation below has a start to move from; setting the final
    // frame here would leave nothing to slide.
    m_customContentView->setFrame(Rect(current.origin.x, 0, width, heights.height));
    auto content = m_customContentView;
    // The block holds the content view itself, so it needs nothing from the cell.
    View::animate(slideDuration, [content, contentFrame] { content->setFrame(contentFrame); });

    // The colours must be in the style book before the details are turned into attributed text at
    // the end of this method.
    if (row->isReaded()) {
        m_titleLabel->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
        m_style.setColor("body", QXColorMaker::gray999999WithAlpha(1));
    } else {
        m_titleLabel->setTextColor(QXColorMaker::gray171717WithAlpha(1));
        m_style.setColor("body", QXColorMaker::gray4E4E4EWithAlpha(1));
    }
    m_style.setFont("body", Font::systemFontOfSize(12));

    if (!row->creatorPortraitImage().isNull()) {
        m_portraitImageView->setImage(row->creatorPortraitImage());
    } else {
        // The placeholder also replaces a portrait left by the row this cell showed before.
        m_portraitImageView->setImage(ImageCatalog::named("icon_image_default"));
        auto weakSelf = qx::weakFrom(this);
        row->getCreatorPortraitImageWithWidth(40, qx::weakOrNull(weakSelf, [](const std::shared_ptr<QXFormListTableViewCell>& self) {
            // The cell may show another row by now: it draws whatever it shows, once that row has
            // its portrait (a row still waiting is drawn when its own answer comes).
            if (auto shown = self ? self->listModel() : nullptr; shown && !shown->creatorPortraitImage().isNull())
                self->m_portraitImageView->setImage(shown->creatorPortraitImage());
        }));
    }

    m_portraitImageView->setFrame(Rect(10, (heights.height - 40) / 2, 40, 40));
    m_titleLabel->setFrame(Rect(60, 5, width - 70, heights.titleHeight));
    // Starts where the title ends: with a title 20 high, the title covers 5 to 25 and the details
    // begin at 25. The width leaves 60 at the left for the portrait and 10 at the right.
    m_describeLabel->setFrame(Rect(60, heights.titleHeight + 5, width - 70, heights.detailsHeight));
    m_titleLabel->setText(row->title().stringValue());
    m_describeLabel->setAttributedText(m_style.attributedStringFromMarkup(row->details().stringValue()));
}

// The base call comes first to record the selection. The image is set even while the mark is out
// of the cell, and the refresh picks it again from isSelected() when it puts the mark back.
void QXFormListTableViewCell::setSelected(bool selected, bool animated)
{
    TableViewCell::setSelected(selected, animated);
    m_selectedMarkImageView->setImage(ImageCatalog::named(selected ? "icon_selected1" : "icon_selected0"));
}

void QXFormListTableViewCell::showUserInfo()
{
    auto row = listModel();
    auto current = QXSessionState::shared().currentViewController();
    if (!row || !current)
        return;
    QXScreenRegistry::openUserPage(*current, row->creator());
}
