/*
 * Lays out one reusable list row for a followed item. A refresh stores the item, takes all four
 * possible subviews off the row and puts back those that the item's kind needs: the workflow view
 * alone, or an icon with one or two lines of text. The subviews are made on first use and kept for
 * later items. Icons and portraits can arrive after the row has moved on to another item, so each
 * callback looks at the item held at that moment before it draws. The item is held weakly, so its
 * owner must keep it alive while the row shows it.
 */
#include "home/QXFocusTableViewCell.h"

#include "form/ui/QXFormListCellModel.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXImageView.h"
#include "home/QXHomeScreenParts.h"
#include "home/QXPositionFocusModel.h"
#include "home/QXTodoListCellContentView.h"
#include "net/QXDataService.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "report/model/QXReportListCellModel.h"
#include "workflow/QXWFListCellModel.h"

using namespace qx;

QXFocusTableViewCell::QXFocusTableViewCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier)
{
    // These names are the styles that markup in titles can refer to, so they must be registered
    // before the first refresh turns a title into attributed text.
    m_style.setColor("body", QXColorMaker::gray171717WithAlpha(1));
    m_style.setColor("Gray", QXColorMaker::gray999999WithAlpha(1));
    m_style.setColor("Green", QXColorMaker::green009c63WithAlpha(1));
    m_style.setColor("Orange", QXColorMaker::orangeF77E59WithAlpha(1));
    m_style.setColor("Blue", QXColorMaker::blue596FD7WithAlpha(1));
    setBackgroundColor(Color::clearColor());
    setSelectionStyle(TableViewCellSelectionStyle::None);
    setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
}

QXFocusTableViewCell::~QXFocusTableViewCell() = default;

std::shared_ptr<QXImageView> QXFocusTableViewCell::customImageView()
{
    // The frame is worked out once, from the item held at the first call, or from the default row
    // height when there is none. A height of 70 puts the 40-point icon at y = 15. The corner
    // radius of 20 is half the side, which makes it a circle.
    if (!m_customImageView) {
        auto item = focusModel();
        double height = item ? item->height() : QXPositionFocusModel::rowHeight;
        m_customImageView = std::make_shared<QXImageView>(Rect(10, (height - 40) / 2, 40, 40));
        m_customImageView->setBackgroundColor(Color::clearColor());
        m_customImageView->setClipsToBounds(true);
        m_customImageView->setCornerRadius(20);
        // The row owns the icon and the icon owns this action, so a strong reference to the row
        // here would keep both alive forever.
        m_customImageView->addActionForTouchUpInside(qx::weakLambda(this, [](QXFocusTableViewCell& self, QXImageView&) { self.showUserInfo(); }));
    }
    return m_customImageView;
}

std::shared_ptr<Label> QXFocusTableViewCell::titleLabel()
{
    if (!m_titleLabel) {
        m_titleLabel = std::make_shared<Label>();
        m_titleLabel->setBackgroundColor(Color::clearColor());
        m_titleLabel->setFont(Font::systemFontOfSize(14));
        m_titleLabel->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    }
    return m_titleLabel;
}

std::shared_ptr<Label> QXFocusTableViewCell::subTitleLabel()
{
    if (!m_subTitleLabel) {
        m_subTitleLabel = std::make_shared<Label>();
        m_subTitleLabel->setBackgroundColor(Color::clearColor());
        m_subTitleLabel->setFont(Font::systemFontOfSize(12));
    }
    return m_subTitleLabel;
}

std::shared_ptr<QXTodoListCellContentView> QXFocusTableViewCell::wfListContentView()
{
    // Like the icon, this view takes its height from the item held when it is first asked for, and
    // it spans the full screen width.
    if (!m_wfListContentView) {
        auto item = focusModel();
        double height = item ? item->height() : QXPositionFocusModel::rowHeight;
        m_wfListContentView = std::make_shared<QXTodoListCellContentView>(Rect(0, 0, Screen::mainScreen().size().width, height));
    }
    return m_wfListContentView;
}

void QXFocusTableViewCell::showIcon(const Value& text, const Value& colorId, int64_t imageType)
{
    auto icon = customImageView();
    // Clears the picture left by the previous item, so it is not seen beside the new title while
    // the image is being fetched.
    icon->setImage(Image());
    std::weak_ptr<QXImageView> weakIcon = icon;
    // Remembers which item the request was made for; the callback compares it with the item the
    // row holds by then.
    std::weak_ptr<QXPositionFocusModel> shown = m_focusModel;
    auto weakSelf = qx::weakFrom(this);
    QXDataService::getImageWithText(text, colorId, Size(40, 40), imageType, qx::weakOrNull(weakSelf, weakIcon, shown, [](const std::shared_ptr<QXFocusTableViewCell>& self, const std::shared_ptr<QXImageView>& icon, const std::shared_ptr<QXPositionFocusModel>& shownNow, const Image& image, const QXOutcome&) {
        // A reused row shows another item by now.
        if (self && icon && self->focusModel() == shownNow)
            icon->setImage(image);
    }));
}

void QXFocusTableViewCell::refreshUIWithPositionFocusModel(const std::shared_ptr<QXPositionFocusModel>& item)
{
    // Must come before the subviews are touched, because the getters below may create them and
    // read the item's height through focusModel().
    m_focusModel = item;
    // Detaching all four clears whatever layout the previous item used, whichever kind it was.
    // With a null item the row stays empty.
    customImageView()->removeFromSuperview();
    titleLabel()->removeFromSuperview();
    subTitleLabel()->removeFromSuperview();
    wfListContentView()->removeFromSuperview();
    if (!item)
        return;
    double h = item->height();
    double width = Screen::mainScreen().size().width;

    if (item->focusType() == QXPositionFocusModel::FocusTypeWorkflowInstance) {
        contentView()->addSubview(wfListContentView());
        // The cast gives null when the data model is of another class, and that null is passed on
        // to the view.
        wfListContentView()->refreshWithWFListCellModel(std::dynamic_pointer_cast<QXWFListCellModel>(item->dataModel()));
        return;
    }
    contentView()->addSubview(customImageView());
    contentView()->addSubview(titleLabel());
    // The title starts right of the icon and ends 30 points before the screen edge, where the
    // disclosure indicator sits. On a 320-point screen it is 230 wide, from x = 60 to 290.
    titleLabel()->setFrame(Rect(60, (h - 25) / 2, width - 90, 25));
    titleLabel()->setAttributedText(m_style.attributedStringFromMarkup(item->title().stringValue()));

    switch (item->focusType()) {
    case QXPositionFocusModel::FocusTypeGraph:
        // A graph shows its subtitle in the title's place, replacing the text set just above.
        titleLabel()->setAttributedText(m_style.attributedStringFromMarkup(item->subTitle().stringValue()));
        showIcon(item->tplName(), item->graphId(), QXDataService::QXTextImageTypeIcon);
        break;
    case QXPositionFocusModel::FocusTypeRecord: {
        titleLabel()->setFrame(Rect(60, 19, width - 90, 25));
        subTitleLabel()->setFrame(Rect(60, 45, width - 90, 20));
        subTitleLabel()->setText(item->subTitle().stringValue());
        contentView()->addSubview(subTitleLabel());
        if (auto row = std::dynamic_pointer_cast<QXFormListCellModel>(item->dataModel())) {
            // A portrait that is already there is used at once. This also ends the redraw started
            // by the callback below, which comes back here with the portrait present and makes no
            // new request.
            if (!row->creatorPortraitImage().isNull()) {
                customImageView()->setImage(row->creatorPortraitImage());
                break;
            }
            // The default picture stands in until the portrait arrives, and stays if none does,
            // since the callback redraws only when there is one.
            customImageView()->setImage(ImageCatalog::named("icon_image_default"));
            auto weakSelf = qx::weakFrom(this);
            row->getCreatorPortraitImageWithWidth(40, qx::weakOrNull(weakSelf, [](const std::shared_ptr<QXFocusTableViewCell>& self) {
                auto shown = self ? self->focusModel() : nullptr;
                auto shownRow = shown ? std::dynamic_pointer_cast<QXFormListCellModel>(shown->dataModel()) : nullptr;
                // Drawn again with whatever the row shows now, once that item has its portrait.
                if (shownRow && !shownRow->creatorPortraitImage().isNull())
                    self->refreshUIWithPositionFocusModel(shown);
            }));
        } else if (auto query = std::dynamic_pointer_cast<QXReportListCellModel>(item->dataModel()))
            showIcon(item->creatorName(), query->Id(), QXDataService::QXTextImageTypeAvatar);
        break;
    }
    default:
        // Kinds without a case of their own get the icon made from the template's name and id.
        showIcon(item->tplName(), item->tplId(), QXDataService::QXTextImageTypeIcon);
        break;
    }
}

void QXFocusTableViewCell::showUserInfo()
{
    // The tap action sits on the icon for every kind that shows one, so the kinds without a
    // creator page are turned away here.
    auto item = focusModel();
    if (!item || item->focusType() != QXPositionFocusModel::FocusTypeRecord
        || item->focusTplType() != FocusTplType::Form)
        return;
    if (auto row = std::dynamic_pointer_cast<QXFormListCellModel>(item->dataModel()))
        pushUserInfoOfUser(row->creator());
}
