// Users' portraits through the data service: the user's head picture, or a text avatar of the name.
// A file of its own, as it decodes pictures: a program that only downloads attachments links none of
// the drawing libraries.

#include "attachments/QXDataServiceAttachments.h"

#include "attachments/QXAttachmentsModel.h"
#include "foundation/QXBaseModel.h"
#include "foundation/QXCommonUtil.h"
#include "net/QXDataService.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageCatalog.h"

#include <span>

using qx::Value;

void QXDataServiceAttachments::getUserPortraitImageWithUserName(const Value& userName, const Value& userId, double imageWidth,
    ImageDoneBlock finishedBlock)
{
    if (!QXCommonUtil::checkNotNull(userId) || userId.stringValue() == QXDataService::noneId) {
        if (finishedBlock)
            finishedBlock(qx::ImageCatalog::named("icon_image_failed"), QXOutcome::failed());
        return;
    }
    // Without a portrait the user gets a text avatar of the name, with why there is no portrait.
    auto avatar = [userName, userId, imageWidth, finishedBlock](const QXOutcome& why) {
        QXDataService::getImageWithText(userName, userId, qx::Size(imageWidth, imageWidth), QXDataService::QXTextImageTypeAvatar,
            [finishedBlock, why](const qx::Image& image, const QXOutcome&) {
                if (finishedBlock)
                    finishedBlock(image, why);
            });
    };
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), Value::dictionary({ { "action", "getUserHeadImage" }, { "userId", userId } }),
        [avatar, imageWidth, finishedBlock](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            if (!outcome.success()) {
                avatar(outcome);
                return;
            }
            if (!QXCommonUtil::checkNotNull(answer.envelope->data())) {
                avatar(QXOutcome::failed());
                return;
            }
            auto attachment = QXBaseModel::modelWithDicData<QXAttachmentsModel>(answer.envelope->data());
            downloadFileWithAttachmentModel(attachment, static_cast<int64_t>(imageWidth), {},
                [finishedBlock](const std::optional<std::string>& data, const QXOutcome& downloaded, CleanupBlock cleanup) {
                    qx::Image image = data ? qx::Image::decode(std::span(reinterpret_cast<const uint8_t*>(data->data()), data->size()), 1.0, nullptr, qx::Image::thumbnailMaximumPixels) : qx::Image();
                    if (!image.isNull()) {
                        if (finishedBlock)
                            finishedBlock(image, QXOutcome::succeeded());
                        return;
                    }
                    if (finishedBlock)
                        finishedBlock(qx::ImageCatalog::named("icon_image_failed"), downloaded.success() ? QXOutcome::failed() : downloaded);
                    if (cleanup)
                        cleanup(false);
                });
        });
}
