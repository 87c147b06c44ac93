#pragma once

#include "platform/base/CodeTable.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <optional>

// The object type of a menu function (a menu item's objType): which screen it opens and what its
// url holds. Menu answers carry the number; code compares these names. Any other number is no
// function of this client, and the menu service drops such items.
enum class MenuObjType : int64_t {
    // The instance list of a form template; url is the template id.
    Form = 1,
    // A web page; url is its address.
    WebPage = 2,
    // A report; url is the report key.
    Report = 3,
    // The instance list of a workflow template; url is the template id.
    Workflow = 4,
    PositionTree = 15,
    RoleTree = 16,
    // A configured function; url is a JSON object text.
    Configured = 99,
};

inline constexpr qx::CodeTable menuObjTypeCodes { MenuObjType::Form, MenuObjType::WebPage, MenuObjType::Report, MenuObjType::Workflow,
    MenuObjType::PositionTree, MenuObjType::RoleTree, MenuObjType::Configured };

// The type a menu item's number names; none when it is absent, null or outside the table.
inline std::optional<MenuObjType> menuObjTypeFromValue(const qx::Value& value)
{
    return menuObjTypeCodes.fromValue(value);
}
