#include "me/QXArticleListViewController.h"

#include "platform/gfx/Color.h"
#include "platform/ui/View.h"

void QXArticleListViewController::viewDidLoad()
{
    qx::ViewController::viewDidLoad();
    view()->setBackgroundColor(qx::Color::whiteColor());
}
