#include "attachments/QXImageBrowseViewController.h"

#include "attachments/QXModalScreenBar.h"
#include "platform/ui/View.h"

void QXImageBrowseViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(qx::Color::blackColor());
    addModalScreenBar(*this);
}
