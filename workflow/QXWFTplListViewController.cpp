#include "workflow/QXWFTplListViewController.h"

#include "platform/gfx/Color.h"
#include "platform/ui/View.h"

void QXWFTplListViewController::viewDidLoad()
{
    qx::ViewController::viewDidLoad();
    view()->setBackgroundColor(qx::Color::whiteColor());
}
