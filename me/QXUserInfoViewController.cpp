#include "me/QXUserInfoViewController.h"

#include "platform/gfx/Color.h"
#include "platform/ui/View.h"

void QXUserInfoViewController::viewDidLoad()
{
    qx::ViewController::viewDidLoad();
    view()->setBackgroundColor(qx::Color::whiteColor());
}
