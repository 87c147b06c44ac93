#pragma once

#include "attachments/QXUploadImageViewCellDelegate.h"
#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QXCheckBox;
class QXFormFieldCellModel;
class QXLocalImageModel;
class QXUploadImageViewCell;
namespace qx {
class Button;
class Image;
class PhotoAsset;
}

// The photo upload screen of a picture field, presented modally: "camera" opens the camera at the
// first appearance, "album" the album picker. The user collects up to nine photos, chooses a size
// and uploads them: the screen asks the server for a ticket and lets each photo's cell post itself,
// one after the other, then reads the field's pictures again. Photos whose post failed stay on the
// screen for another try. Camera-only fields with a watermark ask for the place before the first
// shot and stamp each shot with the server time and that place.
class QXUploadImageViewController : public qx::ViewController, public QXUploadImageViewCellDelegate {
public:
    static constexpr int maximumPhotos = 9;

    QXUploadImageViewController();
    ~QXUploadImageViewController() override;

    std::string className() const override { return "QXUploadImageViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    std::shared_ptr<QXFormFieldCellModel> pictureFieldModel() const { return m_pictureFieldModel.lock(); }
    void setPictureFieldModel(const std::shared_ptr<QXFormFieldCellModel>& field) { m_pictureFieldModel = field; }
    const std::string& openType() const { return m_openType; }
    void setOpenType(std::string type) { m_openType = std::move(type); }

    // Button actions.
    void cancelUpload();
    void uploadImage();
    void addImage();
    void sizeTypeChange(QXCheckBox&);

    void openCamera();
    void openAlbum();
    // A camera shot: stamped for watermark fields, saved into the album and added.
    void didTakePhoto(const qx::Image&);
    void didPickPhotos(const std::vector<std::shared_ptr<qx::PhotoAsset>>&);
    void pickerCancelled();
    void addNewImageWithAsset(const std::shared_ptr<qx::PhotoAsset>&);
    void refreshUploadImageWindow();

    void uploadImageViewUploadDoneWithOutcome(QXUploadImageViewCell&, const QXOutcome&) override;
    void uploadImageViewTouchedUpInside(QXUploadImageViewCell&) override;
    void uploadImageViewDeleted(QXUploadImageViewCell&) override;

    // The text the watermark of a camera-only field reads at a time.
    static std::string waterMarkText(const std::string& time, const std::string& place);
    // The place text of an amended place "title#@(#subtitle#@)#": the bare address when the user
    // kept the current position ("[位置]"), else the title with the subtitle in round brackets.
    static std::string placeTextOfAmendedPlace(std::string amended);

    int64_t imageDataSize() const { return m_imageDataSize; }
    std::uint64_t originalSize() const { return m_originalSize; }
    std::uint64_t middleSize() const { return m_middleSize; }
    std::uint64_t smallSize() const { return m_smallSize; }
    const std::vector<std::shared_ptr<QXUploadImageViewCell>>& uploadImageViewsArray() const { return m_uploadImageViewsArray; }
    const std::vector<std::shared_ptr<QXLocalImageModel>>& localImages() const { return m_localImages; }
    std::shared_ptr<QXCheckBox> checkBox(int tag) const;
    const std::shared_ptr<qx::Button>& addImageButton() const { return m_addImageButton; }
    bool isUploading() const { return m_uploading; }

private:
    void buildInterface();
    void startNextPhoto();
    void finishBatch();
    void askForPlaceThenOpenCamera();
    // Whether the device has a camera; without one the user is told, and the screen, when it holds
    // no photo, closes once they have read it.
    bool cameraCanOpen();
    void addCell(const std::shared_ptr<QXLocalImageModel>&);
    void closeScreen(bool animated);

    int64_t m_imageDataSize { 1 };
    std::uint64_t m_originalSize { 0 };
    std::uint64_t m_middleSize { 0 };
    std::uint64_t m_smallSize { 0 };
    qx::Value m_aliParams;
    std::vector<std::string> m_tokens;
    std::string m_uploadBaseUrl;
    std::weak_ptr<QXFormFieldCellModel> m_pictureFieldModel;
    std::string m_openType;
    std::shared_ptr<QXCheckBox> m_originalCheckBox;
    std::shared_ptr<QXCheckBox> m_middleCheckBox;
    std::shared_ptr<QXCheckBox> m_smallCheckBox;
    std::shared_ptr<qx::Button> m_addImageButton;
    std::vector<std::shared_ptr<QXUploadImageViewCell>> m_uploadImageViewsArray;
    std::vector<std::shared_ptr<QXLocalImageModel>> m_localImages;
    // The photos of the running batch whose post failed, kept for another try.
    std::vector<std::shared_ptr<QXLocalImageModel>> m_failedImages;
    std::shared_ptr<qx::ViewController> m_picker;
    bool m_appearedOnce { false };
    bool m_uploading { false };
};
