#pragma once

#include "form/model/QXFormFieldMap.h"

#include <memory>

class QXFormTemplateModel;

// What packaging keeps of one sub-form: its template, whose fields are the kept column definitions,
// and its column models by field id, which also share one same-line map.
struct QXSubFormRecord {
    std::shared_ptr<QXFormTemplateModel> subFormTemplate;
    QXFormFieldMapPointer subFormFieldsDic { std::make_shared<QXFormFieldMap>() };
    QXFormFieldMapPointer sameLineFieldsDic { std::make_shared<QXFormFieldMap>() };
};
