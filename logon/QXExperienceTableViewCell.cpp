/*
 * Draws a row with a picture and a name, and fetches the picture over the network when the row is
 * a product. The accessors create the two subviews on first use, so layout and filling can come in
 * either order. Downloaded chunks gather in a shared buffer that is decoded once, at the end.
 */
#include "logon/QXExperienceTableViewCell.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXLabel.h"
#include "net/QXInternetConnecter.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/net/HTTPRequest.h"
#include "platform/runtime/WeakCallback.h"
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
    customImageView()->setFrame(Rect(40, (height - 50) / 2, 50, 50));
    // On a screen 320 wide and a row 70 high the picture sits at y 10, and the label is 180 by 60,
    // which leaves 40 points free on the right.
    titleLabel()->setFrame(Rect(100, 5, Screen::mainScreen().size().width - 140, height - 10));
}

void QXExperienceTableViewCell::refreshUIWithData(const Value& data, bool isChoosePosition)
{
    if (isChoosePosition) {
        customImageView()->setImage(ImageCatalog::named("icon_position"));
        // The two kinds of row use different keys: "Name" for a position, "DisplayName" for a
        // product.
        titleLabel()->setText(data["Name"].stringValue());
        setNeedsLayout();
        return;
    }
    titleLabel()->setText(data["DisplayName"].stringValue());
    setNeedsLayout();
    std::string url = data["ImageUrl"].stringValue();
    if (url.empty())
        return;
    // Both callbacks run on this buffer after the function may have returned, so they share its
    // ownership.
    auto buffer = std::make_shared<std::string>();
    std::weak_ptr<ImageView> weakImage = customImageView();
    // The chunk callback needs the request in order to cancel it, but the request exists only once
    // the download call returns. The shared slot is captured first and filled afterwards. It holds
    // the request weakly, so the callback does not keep its own request alive.
    auto running = std::make_shared<std::weak_ptr<HTTPRequest>>();
    *running = QXInternetConnecter::downloadFileWithUrl(url, nullptr,
        [buffer, running](std::string_view chunk) {
            // The picture is held in memory: an answer that grows past the limit is given up.
            if (buffer->size() + chunk.size() > QXInternetConnecter::limits().maximumAnswerBytes) {
                // The chunk that would cross the limit is not appended, so the buffer never
                // exceeds it.
                if (auto request = running->lock())
                    request->cancel();
                return;
            }
            buffer->append(chunk);
        },
        qx::weakLambda(weakImage, [buffer](ImageView& imageView, const QXInternetConnecter::Request&, const QXOutcome& outcome) {
            // Without success the buffer may hold only part of a picture, so it is not decoded.
            if (!outcome.success())
                return;
            Image image = Image::decode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(buffer->data()), buffer->size()), 1.0, nullptr,
                Image::thumbnailMaximumPixels);
            // A null result is dropped, and the view keeps what it shows.
            if (!image.isNull())
                imageView.setImage(image);
        }));
}
