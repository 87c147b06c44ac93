#include "form/ui/QXFormListViewController.h"

#include "platform/gfx/Color.h"
#include "platform/ui/View.h"

void QXFormListViewController::viewDidLoad()
{
    qx::ViewController::viewDidLoad();
    view()->setBackgroundColor(qx::Color::whiteColor());
}
