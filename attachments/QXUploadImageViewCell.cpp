/*
 * Shows one chosen photo as a tile and uploads it once. Before the upload the tile offers a delete
 * button; starting the upload takes that away and adds a status line and a progress bar. The photo
 * is read and compressed first, then posted with form fields that depend on the kind of token.
 * Success, refusal and each early failure go through finish, which tells the delegate and takes
 * the tile out of its superview, so a tile is not used for a second upload.
 */
#include "attachments/QXUploadImageViewCell.h"

#include "attachments/ProgressGradientView.h"
#include "attachments/UploadImageCompression.h"
#include "form/model/QXFormFieldCellModel.h"
#include "net/QXInternetConnecter.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <algorithm>

using qx::Rect;
using qx::Value;

QXUploadImageViewCell::QXUploadImageViewCell(const Rect& frame)
    : ImageView(frame)
{
    setContentMode(qx::ContentMode::ScaleAspectFill);
    setClipsToBounds(true);
    setUserInteractionEnabled(true);
    double w = frame.size.width;
    double h = frame.size.height;

    m_statusLabel = std::make_shared<qx::Label>(Rect(5, h - 40, w - 10, 25));
    m_statusLabel->setBackgroundColor(qx::Color::clearColor());
    m_statusLabel->setFont(qx::Font::systemFontOfSize(13));
    m_statusLabel->setText("等待上传");

    m_progressView = std::make_shared<ProgressGradientView>(Rect(5, h - 15, w - 10, 5));
    m_progressView->setProgress(0, false);

    m_deleteButton = std::make_shared<qx::Button>(Rect(w - 30, 0, 30, 30));
    m_deleteButton->setImage(qx::ImageCatalog::named("icon_delete_red"));
    // The touch area is 30 by 30, while the insets leave the image the 20 by 20 at its top right
    // corner.
    m_deleteButton->setImageEdgeInsets({ 0, 10, 10, 0 });
    // The constructor cannot take a weak pointer to the cell, as no shared pointer owns it yet.
    m_deleteButton->addAction(qx::ControlEventTouchUpInside, [this](qx::Control&) { deleteImage(); });
}

// The constructor alone leaves the delete button out of the view. finish and deleteImage also need
// a shared owner, without which shared_from_this throws.
std::shared_ptr<QXUploadImageViewCell> QXUploadImageViewCell::create(const Rect& frame)
{
    auto cell = std::make_shared<QXUploadImageViewCell>(frame);
    // A view takes subviews once it is owned, as they keep a weak link up to it.
    cell->addSubview(cell->m_deleteButton);
    return cell;
}

QXUploadImageViewCell::~QXUploadImageViewCell() = default;

void QXUploadImageViewCell::setLocalImageModel(std::shared_ptr<QXLocalImageModel> model)
{
    m_localImageModel = std::move(model);
    if (!m_localImageModel || !m_localImageModel->imageAsset())
        return;
    auto& asset = *m_localImageModel->imageAsset();
    setImage(asset.thumbnail());
    m_imageName = asset.fileName();
    std::uint64_t n = asset.size();
    // The sizes come from the file size alone, without compressing. Each is capped by it, so a
    // photo below both thresholds has the same number for all three.
    m_largeSize = n;
    m_middleSize = std::min<std::uint64_t>(n, UploadImageCompression::middleThresholdBytes);
    m_smallSize = std::min<std::uint64_t>(n, UploadImageCompression::smallThresholdBytes);
}

void QXUploadImageViewCell::uploadImageWithBaseUrl(const std::string& baseUrl, std::shared_ptr<QXFormFieldCellModel> pictureField,
    const Value& fileToken, int imageDataSize)
{
    addSubview(m_statusLabel);
    addSubview(m_progressView);
    if (m_deleteButton) {
        m_deleteButton->removeFromSuperview();
        m_deleteButton = nullptr;
    }
    m_imageFieldModel = std::move(pictureField);
    m_posting = true;

    std::string url;
    Value fields = Value::dictionary();
    // A string token is sent together with the form field it belongs to, so without a field model
    // it ends as an invalid token. A dictionary brings its own form fields, sent on as strings,
    // and goes with a base address that has no scheme.
    if (fileToken.isString() && m_imageFieldModel) {
        url = baseUrl;
        fields.set("action", "UploadFormAttachment");
        fields.set("formId", m_imageFieldModel->entityFormId());
        fields.set("conditionField", m_imageFieldModel->fieldName());
        fields.set("token", fileToken);
        fields.set("instanceId", m_imageFieldModel->formInstanceId());
        fields.set("metaDatas", "[{\"status\":1}]");
        fields.set("fileId", "");
    } else if (fileToken.isDictionary()) {
        url = "http://" + baseUrl;
        for (const auto& [key, value] : fileToken.entries())
            fields.set(key, value.stringValue());
    } else {
        finish(QXOutcome::failed(), "上传凭证无效");
        return;
    }

    auto asset = m_localImageModel ? m_localImageModel->imageAsset() : nullptr;
    if (!asset) {
        finish(QXOutcome::failed(), "照片不存在");
        return;
    }
    std::string error;
    auto bytes = asset->fileBytes(&error);
    // Compression runs only when the bytes were read, so the error comes from the step that
    // failed; if it is empty a general text is used.
    auto compressed = bytes ? UploadImageCompression::compressFile(*bytes, imageDataSize, {}, &error) : std::nullopt;
    if (!compressed) {
        finish(QXOutcome::failed(), error.empty() ? "照片无法读取" : error);
        return;
    }

    auto weakSelf = qx::weakFrom(this);
    // Built from the iterator range, so zero bytes in the JPEG do not cut the string short.
    QXInternetConnecter::DataParams data { { asset->fileName(), std::string(compressed->jpeg.begin(), compressed->jpeg.end()) } };
    QXInternetConnecter::uploadFileWithBaseUrl(url, fields, data,
        qx::weakLambda(weakSelf, [](QXUploadImageViewCell& cell, const QXInternetConnecter::Request&) {
            cell.m_statusLabel->setText("正在上传...");
            cell.m_progressView->setAutoProgress(true);
        }),
        {},
        qx::weakLambda(weakSelf, [](QXUploadImageViewCell& cell, const QXInternetConnecter::Request& request, const QXOutcome& outcome) {
            if (!outcome.success()) {
                cell.finish(outcome, "网络错误");
                return;
            }
            // The storage service and the server's handler both say no with a status outside 2xx;
            // such a photo did not arrive and must not count as uploaded.
            int status = request->responseStatusCode();
            // A 204 counts as uploaded, a 302 or 403 does not, even though the request itself
            // succeeded; the refusal text carries the number.
            if (status >= 200 && status < 300) {
                cell.finish(QXOutcome::succeeded(), {});
                return;
            }
            std::string refusal = "服务器拒绝了上传（HTTP " + std::to_string(status) + "）";
            cell.finish(QXOutcome::refused(Value(refusal)), refusal);
        }));
}

void QXUploadImageViewCell::finish(const QXOutcome& outcome, std::string reason)
{
    // Kept alive until the delegate and the removal are through, as the screen may drop it.
    auto keep = shared_from_this();
    // State and reason are settled before the delegate is told, and the cell leaves its superview
    // only afterwards.
    m_posting = false;
    m_failureReason = std::move(reason);
    if (auto delegate = m_delegate.lock())
        delegate->uploadImageViewUploadDoneWithOutcome(*this, outcome);
    if (m_progressView) {
        m_progressView->setAutoProgress(false);
        m_progressView->removeFromSuperview();
        m_progressView = nullptr;
    }
    if (m_statusLabel) {
        m_statusLabel->removeFromSuperview();
        m_statusLabel = nullptr;
    }
    removeFromSuperview();
}

void QXUploadImageViewCell::deleteImage()
{
    auto keep = shared_from_this();
    if (auto delegate = m_delegate.lock())
        delegate->uploadImageViewDeleted(*this);
    // Neither is in the view at this point, because the delete button is gone once an upload
    // starts.
    m_progressView = nullptr;
    m_statusLabel = nullptr;
    removeFromSuperview();
}

void QXUploadImageViewCell::touchesEnded(const qx::TouchList& touches)
{
    if (auto delegate = m_delegate.lock())
        delegate->uploadImageViewTouchedUpInside(*this);
    ImageView::touchesEnded(touches);
}
