#pragma once

#include <cstdint>

// The object type of a menu function (a menu item's objType): which screen it opens and what its
// url holds. Menu answers carry the number; code compares these names. Any other number is no
// function of this client, and the menu service drops such items.
enum MenuObjType : int64_t {
    // The instance list of a form template; url is the template id.
    MenuObjTypeForm = 1,
    // A web page; url is its address.
    MenuObjTypeWebPage = 2,
    // A report; url is the report key.
    MenuObjTypeReport = 3,
    // The instance list of a workflow template; url is the template id.
    MenuObjTypeWorkflow = 4,
    MenuObjTypePositionTree = 15,
    MenuObjTypeRoleTree = 16,
    // A configured function; url is a JSON object text.
    MenuObjTypeConfigured = 99,
};
