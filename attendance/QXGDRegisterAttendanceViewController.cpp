#include "attendance/QXGDRegisterAttendanceViewController.h"

#include "platform/gfx/Color.h"
#include "platform/ui/View.h"

void QXGDRegisterAttendanceViewController::viewDidLoad()
{
    qx::ViewController::viewDidLoad();
    view()->setBackgroundColor(qx::Color::whiteColor());
}
