#include "attendance/QXGDLocusPlaybackViewController.h"

#include "platform/gfx/Color.h"
#include "platform/ui/View.h"

void QXGDLocusPlaybackViewController::viewDidLoad()
{
    qx::ViewController::viewDidLoad();
    view()->setBackgroundColor(qx::Color::whiteColor());
}
