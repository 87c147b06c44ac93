#include "me/QXMeViewController.h"

#include "platform/gfx/Color.h"
#include "platform/ui/View.h"

QXMeViewController::QXMeViewController() = default;
QXMeViewController::~QXMeViewController() = default;

void QXMeViewController::viewDidLoad()
{
    qx::ViewController::viewDidLoad();
    view()->setBackgroundColor(qx::Color::whiteColor());
}
