#pragma once

#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

class QXFormFieldCellModel;

// The photo upload screen of a picture field, presented modally; "camera" opens the camera at once,
// "album" the album picker. Its opener sets the title and the fields below before presenting it.
class QXUploadImageViewController : public qx::ViewController {
public:
    std::string className() const override { return "QXUploadImageViewController"; }

    void viewDidLoad() override;

    std::shared_ptr<QXFormFieldCellModel> pictureFieldModel() const { return m_pictureFieldModel.lock(); }
    void setPictureFieldModel(const std::shared_ptr<QXFormFieldCellModel>& field) { m_pictureFieldModel = field; }
    const std::string& openType() const { return m_openType; }
    void setOpenType(std::string type) { m_openType = std::move(type); }

private:
    std::weak_ptr<QXFormFieldCellModel> m_pictureFieldModel;
    std::string m_openType;
};
