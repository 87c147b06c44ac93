/*
 * Gives the form screen a white background once its view has loaded.
 */
#include "form/ui/QXFormDataViewController.h"

#include "platform/gfx/Color.h"
#include "platform/ui/View.h"

void QXFormDataViewController::viewDidLoad()
{
    qx::ViewController::viewDidLoad();
    view()->setBackgroundColor(qx::Color::whiteColor());
}
