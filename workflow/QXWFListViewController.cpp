#include "workflow/QXWFListViewController.h"

#include "platform/gfx/Color.h"
#include "platform/ui/View.h"

void QXWFListViewController::viewDidLoad()
{
    qx::ViewController::viewDidLoad();
    view()->setBackgroundColor(qx::Color::whiteColor());
}
