/*
 * Shows a row with a picture on the left and a title beside it, for either a position or an item
 * with a downloaded image. The two subviews are created on first use, by a refresh or by layout,
 * whichever comes first. A refresh sets the text at once and asks for layout; a downloaded picture
 * follows when its bytes are complete.
 */
#include "net/QXExperienceTableViewCell.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXLabel.h"
#include "net/QXInternetConnecter.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/net/HTTPRequest.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

#include <span>

using namespace qx;

QXExperienceTableViewCell::QXExperienceTableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier))
{
    setBackgroundColor(Color::clearColor());
    setSelectionStyle(TableViewCellSelectionStyle::None);
}

QXExperienceTableViewCell::~QXExperienceTableViewCell() = default;

std::shared_ptr<ImageView> QXExperienceTableViewCell::customImageView()
{
    if (!m_customImageView) {
        m_customImageView = std::make_shared<ImageView>(Rect(40, 0, 50, 50));
        contentView()->addSubview(m_customImageView);
    }
    return m_customImageView;
}

std::shared_ptr<QXLabel> QXExperienceTableViewCell::titleLabel()
{
    if (!m_titleLabel) {
        m_titleLabel = std::make_shared<QXLabel>();
        m_titleLabel->setBackgroundColor(Color::clearColor());
        m_titleLabel->setFont(Font::systemFontOfSize(14));
        m_titleLabel->setTextColor(QXColorMaker::gray171717WithAlpha(1));
        m_titleLabel->setNumberOfLines(0);
        contentView()->addSubview(m_titleLabel);
    }
    return m_titleLabel;
}

void QXExperienceTableViewCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    double height = bounds().height();
    // Centred vertically: a cell 70 high puts the 50-high picture at y = 10.
    customImageView()->setFrame(Rect(40, (height - 50) / 2, 50, 50));
    // The title starts 10 past the picture's right edge at 90 and leaves 40 free on the right: a
    // screen 375 wide gives a width of 235.
    titleLabel()->setFrame(Rect(100, 5, Screen::mainScreen().size().width - 140, height - 10));
}

void QXExperienceTableViewCell::refreshUIWithData(const Value& data, bool isChoosePosition)
{
    if (isChoosePosition) {
        customImageView()->setImage(ImageCatalog::named("icon_position"));
        titleLabel()->setText(data["Name"].stringValue());
        setNeedsLayout();
        return;
    }
    titleLabel()->setText(data["DisplayName"].stringValue());
    setNeedsLayout();
    std::string url = data["ImageUrl"].stringValue();
    if (url.empty())
        return;
    // Both callbacks share the buffer, which outlives this call because they hold it.
    auto buffer = std::make_shared<std::string>();
    // Held weakly, so that a running download does not keep the view of a discarded cell alive.
    std::weak_ptr<ImageView> weakImage = customImageView();
    QXInternetConnecter::downloadFileWithUrl(url, nullptr, [buffer](std::string_view chunk) { buffer->append(chunk); },
        [buffer, weakImage](const QXInternetConnecter::Request&) {
            Image image = Image::decode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(buffer->data()), buffer->size()));
            auto imageView = weakImage.lock();
            // Bytes that do not decode leave the picture as it is.
            if (imageView && !image.isNull())
                imageView->setImage(image);
        },
        nullptr);
}
