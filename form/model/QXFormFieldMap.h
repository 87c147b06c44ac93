#pragma once

#include <map>
#include <memory>
#include <string>

class QXFormFieldCellModel;

// Field models by id (or by name or caption), shared between a form's processor, its field models and
// the lines of its sub-forms. The processor and the lines own these maps; field models hold them
// weakly, so a map and the fields in it never keep each other alive.
using QXFormFieldMap = std::map<std::string, std::shared_ptr<QXFormFieldCellModel>>;
using QXFormFieldMapPointer = std::shared_ptr<QXFormFieldMap>;
