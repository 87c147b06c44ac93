#include "me/QXMeViewController.h"

#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXScreenRegistry.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "me/QXWebViewController.h"
#include "platform/gfx/Color.h"
#include "platform/media/ZBarReaderResult.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"

using namespace qx;

namespace {

// The reader belongs to the menu router, a layer above this page, and is reached through the
// screen registry.
void stopScanAnimation()
{
    QXScreenRegistry::stopCodeReaderAnimation();
}

} // namespace

QXMeViewController::QXMeViewController() = default;
QXMeViewController::~QXMeViewController() = default;

void QXMeViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::whiteColor());
    auto bar = customNavigationBar(*this);
    if (!bar) {
        bar = QXUIFactory::addCustomNavigationBarFormViewController(*this);
        setCustomNavigationBar(*this, bar);
    }
    auto scan = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), std::string("icon_scan"), std::nullopt, std::nullopt, std::nullopt,
        EdgeInsets { 0, 5, 0, -5 }, this, qx::weakLambda(this, [](QXMeViewController& self, Control&) { self.openScan(); }));
    bar->setRightButton(scan);
}

void QXMeViewController::openScan()
{
    QXScreenRegistry::openCodeReader(*this, true, std::dynamic_pointer_cast<ZBarReaderDelegate>(shared_from_this()));
}

void QXMeViewController::imagePickerControllerDidCancel(ViewController& reader)
{
    stopScanAnimation();
    reader.dismissViewControllerAnimated(true);
    reader.removeFromParentViewController();
}

void QXMeViewController::imagePickerControllerDidFinishPickingMediaWithInfo(ViewController& reader, const ZBarReaderInfo& info)
{
    stopScanAnimation();
    std::string text = ZBarReaderResult::textOfFirstSymbol(info);
    if (text.empty())
        return;
    auto weakSelf = qx::weakFrom(this);
    reader.dismissViewControllerAnimated(true, [weakSelf, text] {
        if (auto self = weakSelf.lock())
            self->showScanResult(text);
    });
}

void QXMeViewController::showScanResult(const std::string& text)
{
    if (text.find("http") != std::string::npos) {
        auto page = std::make_shared<QXWebViewController>();
        page->setTitle("网页");
        page->setUrl(Value(text));
        if (auto navigation = navigationController())
            navigation->pushViewController(page, true);
        return;
    }
    auto alert = std::make_shared<AlertView>("扫描结果", text, std::weak_ptr<AlertViewDelegate>(), std::string("确定"));
    alert->show();
}
