#include "attachments/QXUploadImageViewController.h"

#include "attachments/QXModalScreenBar.h"
#include "platform/ui/View.h"
#include "foundation/QXColorMaker.h"

void QXUploadImageViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(QXColorMaker::greenF7F7F7WithAlpha(1));
    addModalScreenBar(*this);
}
