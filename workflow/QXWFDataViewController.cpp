#include "workflow/QXWFDataViewController.h"

#include "platform/gfx/Color.h"
#include "platform/ui/View.h"

void QXWFDataViewController::viewDidLoad()
{
    qx::ViewController::viewDidLoad();
    view()->setBackgroundColor(qx::Color::whiteColor());
}
