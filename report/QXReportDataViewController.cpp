#include "report/QXReportDataViewController.h"

#include "platform/gfx/Color.h"
#include "platform/ui/View.h"

void QXReportDataViewController::viewDidLoad()
{
    qx::ViewController::viewDidLoad();
    view()->setBackgroundColor(qx::Color::whiteColor());
}
