#include "attendance/QXBDLocusPlaybackViewController.h"

#include "platform/gfx/Color.h"
#include "platform/ui/View.h"

void QXBDLocusPlaybackViewController::viewDidLoad()
{
    qx::ViewController::viewDidLoad();
    view()->setBackgroundColor(qx::Color::whiteColor());
}
