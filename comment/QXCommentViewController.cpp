#include "comment/QXCommentViewController.h"

#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "workflow/QXWorkflowNotifications.h"

using namespace qx;

void QXCommentViewController::viewDidLoad()
{
    setIsNeedTableView(*this, false);
    ViewController::viewDidLoad();
    auto bar = ownBarWithTable(*this);
    if (auto back = bar->leftButton()) {
        back->setImage(ImageCatalog::named("icon_close_filter"));
        back->addTarget(this, "close", ControlEventTouchUpInside, qx::weakLambda(this, [](QXCommentViewController& self, Control&) { self.close(); }));
    }
}

void QXCommentViewController::close()
{
    dismissViewControllerAnimated(true, [] { NotificationCenter::defaultCenter().postValue(QXWorkflowNotifications::haveReadCommentMessage, Value()); });
}
