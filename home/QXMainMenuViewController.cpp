#include "home/QXMainMenuViewController.h"

#include "platform/gfx/Color.h"
#include "platform/ui/View.h"

QXMainMenuViewController::QXMainMenuViewController() = default;
QXMainMenuViewController::~QXMainMenuViewController() = default;

void QXMainMenuViewController::viewDidLoad()
{
    qx::ViewController::viewDidLoad();
    view()->setBackgroundColor(qx::Color::whiteColor());
}
