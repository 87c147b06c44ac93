#include "comment/QXCommentViewController.h"

#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/ui/Button.h"

using namespace qx;

void QXCommentViewController::viewDidLoad()
{
    setIsNeedTableView(*this, false);
    ViewController::viewDidLoad();
    auto bar = ownBarWithTable(*this);
    if (auto back = bar->leftButton()) {
        back->setImage(ImageCatalog::named("icon_close_filter"));
        std::weak_ptr<ViewController> weakSelf = weak_from_this();
        back->addTarget(this, "close", ControlEventTouchUpInside, [weakSelf](Control&) {
            if (auto self = std::static_pointer_cast<QXCommentViewController>(weakSelf.lock()))
                self->close();
        });
    }
}

void QXCommentViewController::close()
{
    dismissViewControllerAnimated(true, [] { NotificationCenter::defaultCenter().postValue(haveReadCommentMessage, Value()); });
}
