#pragma once

#include "attachments/QXLocalImageModel.h"
#include "attachments/QXUploadImageViewCellDelegate.h"
#include "platform/base/Value.h"
#include "platform/ui/ImageView.h"

#include <cstdint>
#include <memory>
#include <string>

class ProgressGradientView;
class QXFormFieldCellModel;
namespace qx {
class Button;
class Label;
}

// One photo on the upload screen: its thumbnail with a delete button until the upload starts, then
// a status text and a progress bar while the photo is compressed for the chosen size and posted by
// the ticket's road; it tells its delegate how the post ended and leaves the screen.
class QXUploadImageViewCell : public qx::ImageView {
public:
    // Use create, which also puts the delete button on the cell.
    explicit QXUploadImageViewCell(const qx::Rect& frame);
    static std::shared_ptr<QXUploadImageViewCell> create(const qx::Rect& frame);
    ~QXUploadImageViewCell() override;

    std::string className() const override { return "QXUploadImageViewCell"; }

    // Posts the photo: fileToken is the ticket's aliParams (a dictionary: the object-storage road to
    // "http://" + baseUrl) or one token (a text: the server's handler at baseUrl). Anything else,
    // a photo that does not read, or an answer outside 2xx ends the post with NO and a message.
    void uploadImageWithBaseUrl(const std::string& baseUrl, std::shared_ptr<QXFormFieldCellModel> pictureField,
        const qx::Value& fileToken, int imageDataSize);
    void deleteImage();
    void touchesEnded(const qx::TouchList&) override;

    const std::string& imageName() const { return m_imageName; }
    void setImageName(std::string name) { m_imageName = std::move(name); }
    const std::shared_ptr<QXLocalImageModel>& localImageModel() const { return m_localImageModel; }
    // Sets the photo, its thumbnail, its name and the size estimates of the three choices.
    void setLocalImageModel(std::shared_ptr<QXLocalImageModel>);
    void setDelegate(std::weak_ptr<QXUploadImageViewCellDelegate> delegate) { m_delegate = std::move(delegate); }
    std::uint64_t largeSize() const { return m_largeSize; }
    std::uint64_t middleSize() const { return m_middleSize; }
    std::uint64_t smallSize() const { return m_smallSize; }
    void setLargeSize(std::uint64_t size) { m_largeSize = size; }
    void setMiddleSize(std::uint64_t size) { m_middleSize = size; }
    void setSmallSize(std::uint64_t size) { m_smallSize = size; }

    // Why the last post failed, for the screen's message; empty after a success.
    const std::string& failureReason() const { return m_failureReason; }
    const std::shared_ptr<ProgressGradientView>& progressView() const { return m_progressView; }
    const std::shared_ptr<qx::Label>& statusLabel() const { return m_statusLabel; }
    const std::shared_ptr<qx::Button>& deleteButton() const { return m_deleteButton; }

private:
    void finish(const QXOutcome&, std::string reason);

    std::shared_ptr<ProgressGradientView> m_progressView;
    std::shared_ptr<qx::Button> m_deleteButton;
    std::shared_ptr<qx::Label> m_statusLabel;
    std::shared_ptr<QXFormFieldCellModel> m_imageFieldModel;
    std::string m_imageName;
    std::shared_ptr<QXLocalImageModel> m_localImageModel;
    std::weak_ptr<QXUploadImageViewCellDelegate> m_delegate;
    std::uint64_t m_largeSize { 0 };
    std::uint64_t m_middleSize { 0 };
    std::uint64_t m_smallSize { 0 };
    std::string m_failureReason;
    bool m_posting { false };
};
