#include "report/QXReportChartViewController.h"

#include "platform/gfx/Color.h"
#include "platform/ui/View.h"

void QXReportChartViewController::viewDidLoad()
{
    qx::ViewController::viewDidLoad();
    view()->setBackgroundColor(qx::Color::whiteColor());
}
