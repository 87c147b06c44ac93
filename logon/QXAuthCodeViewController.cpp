/*
 * Shows a check-code image above which the user types its text, and passes that text to a block.
 * viewDidLoad lays down the backdrop, builds the views and asks for the first image; a tap on the
 * image runs the same request again. Two random draws go into the query of the address, so that it
 * varies from load to load. The source of the draws is shared by the whole process, not held by a
 * page.
 */
#include "logon/QXAuthCodeViewController.h"

#include "foundation/QXImageView.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "logon/QXBlurredBackdrop.h"
#include "net/QXSessionState.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

#include <cstdio>
#include <random>

using namespace qx;

namespace {

std::function<uint32_t()>& randomSource()
{
    // Handing out a reference lets setRandomSource and drawRandom work on the same object. It
    // starts empty, which drawRandom takes as the sign to use its own generator.
    static std::function<uint32_t()> source;
    return source;
}

uint32_t drawRandom()
{
    if (randomSource())
        return randomSource()();
    // Seeded once, on the first draw that needs it; later draws continue the same sequence.
    static std::mt19937 generator { std::random_device {}() };
    return static_cast<uint32_t>(generator());
}

} // namespace

QXAuthCodeViewController::QXAuthCodeViewController()
{
    m_backgroundImage = QXBlurredBackdrop::snapshotOfWindow();
    setIsHiddeNavigationBar(*this, true);
    setIsNeedTableView(*this, false);
}

QXAuthCodeViewController::~QXAuthCodeViewController() = default;

void QXAuthCodeViewController::setRandomSource(std::function<uint32_t()> source)
{
    randomSource() = std::move(source);
}

std::string QXAuthCodeViewController::captchaAddress(const std::string& baseUrl, uint32_t first, uint32_t second)
{
    // n runs from 1 to 1000, so the modulus below is never by zero. With first 7 and second 21, n
    // is 8, r is 5 and the query is "0.625000". The smallest fraction, 1/1000, still shows in six
    // decimals.
    uint32_t n = first % 1000 + 1;
    uint32_t r = second % n;
    float fraction = r ? static_cast<float>(r) / static_cast<float>(n) : 0.1f;
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(fraction));
    return baseUrl + "/checkCode.ashx?" + text;
}

void QXAuthCodeViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    QXBlurredBackdrop::addBackdrop(*view(), m_backgroundImage);
    createUI();
    // Must follow createUI, which makes the image view that receives the picture.
    getAuthCodeImage();
}

void QXAuthCodeViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    m_authCodeTextField->becomeFirstResponder();
}

void QXAuthCodeViewController::createUI()
{
    double width = Screen::mainScreen().size().width;
    m_authCodeTextField = QXUIFactory::textFieldWithFrame(Rect(30, 80, width - 60, 40), std::string());
    m_authCodeTextField->setDelegate(qx::sharedFrom(this));
    view()->addSubview(m_authCodeTextField);

    m_authCodeImageView = std::make_shared<QXImageView>(Rect(50, 150, width - 100, 80));
    m_authCodeImageView->addActionForTouchUpInside(qx::weakLambda(this, [](QXAuthCodeViewController& self, QXImageView&) { self.getAuthCodeImage(); }));
    view()->addSubview(m_authCodeImageView);
}

void QXAuthCodeViewController::getAuthCodeImage()
{
    // Two statements fix the order of the draws; as arguments of one call their order would be
    // unspecified, and a fixed test source could give either address.
    uint32_t first = drawRandom();
    uint32_t second = drawRandom();
    m_lastImageAddress = captchaAddress(QXSessionState::shared().baseUrlText(), first, second);
    m_authCodeImageView->setImageWithUrl(m_lastImageAddress, Image(), Image(), Image::captchaMaximumPixels);
}

bool QXAuthCodeViewController::textFieldShouldReturn(TextField& field)
{
    view()->endEditing(true);
    // A presenter that set no block gets nothing; the page still closes.
    if (m_inputDoneBlock)
        m_inputDoneBlock(field.text());
    dismissViewControllerAnimated(true);
    return true;
}

bool QXAuthCodeViewController::textFieldShouldChangeCharactersInRange(TextField&, TextRange, const std::string& replacement)
{
    return replacement != "\n";
}

void QXAuthCodeViewController::touchesEnded(const TouchList&)
{
    // The page stays open here, unlike the add-server page, where such a tap also dismisses it.
    view()->endEditing(true);
}
