#pragma once

#include <memory>
#include <string>
#include <unordered_map>

class QXFormFieldCellModel;

// Field models by id (or by name or caption), shared between a form's processor, its field models and
// the lines of its sub-forms. The processor and the lines own these maps; field models hold them
// weakly, so a map and the fields in it never keep each other alive. A form with a long list holds
// tens of thousands of entries (one per line and column), and the rules look fields up once per line,
// so the map is hashed; nothing reads it in order.
using QXFormFieldMap = std::unordered_map<std::string, std::shared_ptr<QXFormFieldCellModel>>;
using QXFormFieldMapPointer = std::shared_ptr<QXFormFieldMap>;
