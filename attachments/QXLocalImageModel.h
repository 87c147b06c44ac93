#pragma once

#include "platform/media/PhotoAsset.h"

#include <memory>
#include <string>

// One photo picked from the album or shot with the camera for upload.
class QXLocalImageModel {
public:
    const std::string& caption() const { return m_caption; }
    void setCaption(std::string caption) { m_caption = std::move(caption); }
    const std::shared_ptr<qx::PhotoAsset>& imageAsset() const { return m_imageAsset; }
    void setImageAsset(std::shared_ptr<qx::PhotoAsset> asset) { m_imageAsset = std::move(asset); }

private:
    std::string m_caption;
    std::shared_ptr<qx::PhotoAsset> m_imageAsset;
};
