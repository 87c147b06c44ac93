#pragma once

#include "platform/base/Value.h"

#include <memory>

namespace qx {
class ViewController;
}
class QXCustomNavigationBar;

// The own bar and standard table of a home screen. The shared screen behaviour gives every own
// screen both as it loads; where that behaviour is not installed (a screen tested on its own) the
// screen builds them here, so it works the same either way.
std::shared_ptr<QXCustomNavigationBar> ownBarWithTable(qx::ViewController&);

// Opens the information page of a user on the navigation controller of the screen that appeared
// last, as a tap on a portrait does.
void pushUserInfoOfUser(const qx::Value& userId);
