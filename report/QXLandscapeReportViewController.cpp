#include "report/QXLandscapeReportViewController.h"

#include "platform/gfx/Color.h"
#include "platform/ui/View.h"

void QXLandscapeReportViewController::viewDidLoad()
{
    qx::ViewController::viewDidLoad();
    view()->setBackgroundColor(qx::Color::whiteColor());
}
