/*
 * Lays out one list row from the heights its model has measured and the width of the main screen.
 * The subviews are made on the first refresh and used again by later ones. Each refresh with an
 * article sets every frame, text, colour and image that depends on it, so a reused cell shows
 * nothing of the row it held before.
 */
#include "me/QXArticleListTableViewCell.h"

#include "foundation/QXColorMaker.h"
#include "me/QXArticleListCellModel.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/gfx/StyleBook.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

using namespace qx;

QXArticleListTableViewCell::QXArticleListTableViewCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier)
{
}

QXArticleListTableViewCell::~QXArticleListTableViewCell() = default;

void QXArticleListTableViewCell::buildRow()
{
    contentView()->setBackgroundColor(Color::clearColor());

    m_indexLabel = std::make_shared<Label>();
    m_indexLabel->setBackgroundColor(Color::fromRGB255(232, 247, 242));
    m_indexLabel->setTextColor(Color::fromRGB255(0, 193, 123));
    m_indexLabel->setTextAlignment(TextAlignment::Center);
    m_indexLabel->setAdjustsFontSizeToFitWidth(true);
    m_indexLabel->setClipsToBounds(true);
    // Half of the 40 by 40 frame set on refresh, which makes the label a circle; the clipping
    // above cuts its background to that shape.
    m_indexLabel->setCornerRadius(20);
    contentView()->addSubview(m_indexLabel);

    m_titleLabel = std::make_shared<Label>();
    m_titleLabel->setFont(Font::systemFontOfSize(14));
    m_titleLabel->setNumberOfLines(0);
    contentView()->addSubview(m_titleLabel);

    m_detailsLabel = std::make_shared<Label>();
    m_detailsLabel->setFont(Font::systemFontOfSize(12));
    m_detailsLabel->setNumberOfLines(0);
    contentView()->addSubview(m_detailsLabel);

    m_typeMarkView = std::make_shared<ImageView>();
    contentView()->addSubview(m_typeMarkView);
}

void QXArticleListTableViewCell::refreshWithListCellModel(const std::shared_ptr<QXArticleListCellModel>& item, long atIndex)
{
    // The index label is the first view buildRow makes, so it stands for all of them.
    if (!m_indexLabel)
        buildRow();
    m_model = item;
    // Without an article only the model reference changes; the views keep what they showed.
    if (!item)
        return;
    double width = Screen::mainScreen().size().width;
    auto& heights = item->cellHeight();
    bool read = item->hasBeenRead();
    contentView()->setFrame(Rect(0, 0, width, heights.height));

    // Centred in the row: a height of 82 puts the circle at 21.
    m_indexLabel->setFrame(Rect(10, (heights.height - 40) / 2, 40, 40));
    m_indexLabel->setText(std::to_string(atIndex));

    m_titleLabel->setFrame(Rect(55, 5, width - 95, heights.titleHeight));
    m_titleLabel->setText(item->title().isString() ? item->title().stringValue() : std::string());
    m_titleLabel->setTextColor(read ? QXColorMaker::grayA3A3A3WithAlpha(1) : QXColorMaker::gray171717WithAlpha(1));

    // Starts where the title label ends, as that one begins at 5.
    m_detailsLabel->setFrame(Rect(55, heights.titleHeight + 5, width - 95, heights.detailsHeight));
    AttributedString details = QXArticleListCellModel::styleBook(read).attributedStringFromMarkup(item->details());
    m_detailsLabel->setAttributedText(std::move(details));

    // An article whose kind is unknown gets the second mark, the same as news.
    Image mark = ImageCatalog::named(item->type() == QXArticleType::Announcement ? "icon_article1" : "icon_article2");
    Size size = mark.size();
    m_typeMarkView->setImage(mark);
    // The mark ends 15 before the screen's edge. The text column leaves 40 there, so a mark up to
    // 25 wide stays clear of the title.
    m_typeMarkView->setFrame(Rect(width - 15 - size.width, 8, size.width, size.height));
}
