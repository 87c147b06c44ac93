#pragma once

#include "platform/base/Value.h"

#include <memory>
#include <string_view>

namespace qx {
class TableView;
class ViewController;
}
class QXCustomNavigationBar;

// The state that every screen carries, own screens and the platform's controllers alike, kept
// beside the screen object rather than in a common base class. A field that was never set answers
// its default without being stored. Each field is read and written under one lock, so access is
// safe from any thread; the screen owns its bar, table and list through these fields, and they are
// released when the screen goes.

std::shared_ptr<QXCustomNavigationBar> customNavigationBar(const qx::ViewController&);
void setCustomNavigationBar(qx::ViewController&, std::shared_ptr<QXCustomNavigationBar>);
std::shared_ptr<qx::TableView> tableView(const qx::ViewController&);
void setTableView(qx::ViewController&, std::shared_ptr<qx::TableView>);
// A list that the screen fills in place (a Value array shares its elements), or none.
qx::Value dataSourceArray(const qx::ViewController&);
void setDataSourceArray(qx::ViewController&, qx::Value);

// Default YES: the own bar adds the standard full-screen table.
bool isNeedTableView(const qx::ViewController&);
void setIsNeedTableView(qx::ViewController&, bool);
bool isVisible(const qx::ViewController&);
void setIsVisible(qx::ViewController&, bool);
// YES from loading until the first appearance of an own screen has been handled.
bool isPresented(const qx::ViewController&);
void setIsPresented(qx::ViewController&, bool);
// Default YES: dragging the screen's table hides and shows the own tab bar.
bool animationForTabBar(const qx::ViewController&);
void setAnimationForTabBar(qx::ViewController&, bool);
float lasetContentOffsetY(const qx::ViewController&);
void setLasetContentOffsetY(qx::ViewController&, float);
bool isDraging(const qx::ViewController&);
void setIsDraging(qx::ViewController&, bool);
// Default YES: leaving the screen by pop or dismiss cancels every pending request.
bool isNeedCancelAllRequest(const qx::ViewController&);
void setIsNeedCancelAllRequest(qx::ViewController&, bool);
bool forbidNavSlideBack(const qx::ViewController&);
void setForbidNavSlideBack(qx::ViewController&, bool);
// Default NO for own screens and YES for foreign ones: the screen has no own bar, no page reporting
// and no request cancelling.
bool isHiddeNavigationBar(const qx::ViewController&);
void setIsHiddeNavigationBar(qx::ViewController&, bool);
bool needFirstShowGuide(const qx::ViewController&);
void setNeedFirstShowGuide(qx::ViewController&, bool);

// Own screens are the system's screens: class names beginning with "QX", except the navigation
// controller, which counts with the platform's controllers.
bool isOwnScreenClassName(std::string_view className);
bool isOwnScreen(const qx::ViewController&);
// The roots of the four tabs, which show the own tab bar and have no back button.
bool isTabRootClassName(std::string_view className);
