#include "me/QXWebViewController.h"

#include "foundation/QXProgressHUD.h"
#include "net/QXInternetConnecter.h"
#include "platform/gfx/Color.h"
#include "platform/ui/Screen.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebRequest.h"
#include "platform/web/WebView.h"

using namespace qx;

QXWebViewController::QXWebViewController() = default;
QXWebViewController::~QXWebViewController() = default;

void QXWebViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::whiteColor());
    if (!m_url.isString()) {
        QXProgressHUD::alertWithTitle("错误", "url 不合法");
        return;
    }
    Size screen = Screen::mainScreen().size();
    m_webView = std::make_shared<WebView>(Rect(0, 64, screen.width, screen.height - 64));
    view()->addSubview(m_webView);
    m_webView->loadRequest(WebRequest(QXInternetConnecter::escapedAddress(m_url.asString())));
}
