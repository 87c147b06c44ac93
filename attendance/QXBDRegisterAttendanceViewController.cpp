#include "attendance/QXBDRegisterAttendanceViewController.h"

#include "platform/gfx/Color.h"
#include "platform/ui/View.h"

void QXBDRegisterAttendanceViewController::viewDidLoad()
{
    qx::ViewController::viewDidLoad();
    view()->setBackgroundColor(qx::Color::whiteColor());
}
