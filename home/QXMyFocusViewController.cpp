#include "home/QXMyFocusViewController.h"

#include "platform/gfx/Color.h"
#include "platform/ui/View.h"

QXMyFocusViewController::QXMyFocusViewController() = default;
QXMyFocusViewController::~QXMyFocusViewController() = default;

void QXMyFocusViewController::viewDidLoad()
{
    qx::ViewController::viewDidLoad();
    view()->setBackgroundColor(qx::Color::whiteColor());
}
