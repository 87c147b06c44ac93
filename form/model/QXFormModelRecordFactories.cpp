/*
 * Registers two builders with QXDataService, each turning a dictionary into a model returned as a
 * QXBaseModel pointer; records needed before this call can't be built by them.
 */
#include "form/model/QXFormModelRecordFactories.h"

#include "form/model/QXFormTemplateModel.h"
#include "form/model/QXProductDetailModel.h"
#include "net/QXDataService.h"

void installFormModelRecordFactories()
{
    QXDataService::setFormTemplateFactory([](const qx::Value& dic) -> std::shared_ptr<QXBaseModel> {
        return QXBaseModel::modelWithDicData<QXFormTemplateModel>(dic);
    });
    QXDataService::setProductDetailFactory([](const qx::Value& dic) -> std::shared_ptr<QXBaseModel> {
        return QXBaseModel::modelWithDicData<QXProductDetailModel>(dic);
    });
}
