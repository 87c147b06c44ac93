#include "workflow/QXTreeViewController.h"

#include "platform/gfx/Color.h"
#include "platform/ui/View.h"

void QXTreeViewController::viewDidLoad()
{
    qx::ViewController::viewDidLoad();
    view()->setBackgroundColor(qx::Color::whiteColor());
}
