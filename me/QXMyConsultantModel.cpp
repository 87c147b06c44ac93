#include "me/QXMyConsultantModel.h"

#include "attachments/QXAttachmentsModel.h"
#include "foundation/QXBaseModel.h"
#include "foundation/QXCommonUtil.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Screen.h"

#include <limits>

using namespace qx;

QXMyConsultantModel::QXMyConsultantModel() = default;
QXMyConsultantModel::~QXMyConsultantModel() = default;

std::shared_ptr<QXMyConsultantModel> QXMyConsultantModel::modelWithData(const Value& data)
{
    auto model = std::make_shared<QXMyConsultantModel>();
    model->initWithData(data);
    return model;
}

void QXMyConsultantModel::initWithData(const Value& data)
{
    m_name = data.get("顾问名称");
    Value picture = data.get("照片");
    m_portrait = QXCommonUtil::checkNotNull(picture) && picture.isDictionary() ? QXBaseModel::modelWithDicData<QXAttachmentsModel>(picture) : nullptr;
    m_businessType = data.get("顾问业务类别");
    m_phoneNumber = data.get("手机");
    m_eMailAddress = data.get("邮箱");
    m_synopsis = data.get("顾问简介");

    double width = Screen::mainScreen().size().width;
    double synopsisHeight = 0;
    if (QXCommonUtil::checkNotNull(m_synopsis))
        synopsisHeight = QXCommonUtil::countSizeWithText(m_synopsis, Size(width - 60, std::numeric_limits<double>::max()), Font::systemFontOfSize(14)).height;
    m_height = heightForScreenWidth(width, synopsisHeight);
}
