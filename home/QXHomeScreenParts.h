#pragma once

#include "foundation/QXOwnBarWithTable.h"
#include "platform/base/Value.h"

// Opens the information page of a user on the navigation controller of the screen that appeared
// last, as a tap on a portrait does.
void pushUserInfoOfUser(const qx::Value& userId);
