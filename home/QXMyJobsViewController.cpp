#include "home/QXMyJobsViewController.h"

#include "platform/gfx/Color.h"
#include "platform/ui/View.h"

QXMyJobsViewController::QXMyJobsViewController() = default;
QXMyJobsViewController::~QXMyJobsViewController() = default;

void QXMyJobsViewController::viewDidLoad()
{
    qx::ViewController::viewDidLoad();
    view()->setBackgroundColor(qx::Color::whiteColor());
}
