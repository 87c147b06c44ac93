// The visible side of the log-on screen: the launch image, the guide pages, the logo animation,
// the log-on content and the moves that keep the log-on button above the keyboard.

#include "logon/QXLogonViewController.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXLabel.h"
#include "foundation/QXUIFactory.h"
#include "foundation/QXCheckBox.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cstdio>

using namespace qx;

// Measures the log-on screen is placed by: W and H are the screen's size, and the rest are derived
// from them. On a 320 by 568 screen s is 1, k is about 0.77 and b is 142.
struct QXLogonViewController::Layout {
    double W;
    double H;
    // Scale for the input rows, buttons, check boxes and fonts, relative to a screen 320 wide; 375
    // gives about 1.17.
    double s;
    // Scale for the two logos alone, taken from the height so that they shrink on short screens.
    double k;
    // Top edge of the input panel at rest. The logos have to fit above it, and everything else is
    // stacked below it.
    double b;
};

// Worked out afresh on each call from the main screen's size. Views already built keep the frames
// they were given.
QXLogonViewController::Layout QXLogonViewController::layout() const
{
    Size size = Screen::mainScreen().size();
    Layout layout;
    layout.W = size.width;
    layout.H = size.height;
    layout.s = size.width / 320;
    layout.k = size.height / 736;
    // A height of 568 gives 142; a height of 480 gives 120 - 11.5 = 108.5, which leaves more room
    // under the panel.
    layout.b = size.height > 500 ? size.height / 4 : size.height / 4 - 11.5;
    return layout;
}

namespace {

const Color greenColor(19 / 255.0, 142 / 255.0, 81 / 255.0, 1);

// Builds an image name from whole-number sizes: 375 by 667 turns the launch format into
// launch_page_375x667.jpg. Fractions are cut off by the casts, which also match the %ld in the
// formats. The index is passed even when the format has no place for it; snprintf ignores surplus
// arguments.
std::string sizedName(const char* format, double width, double height, long index = 0)
{
    char name[96];
    std::snprintf(name, sizeof name, format, static_cast<long>(width), static_cast<long>(height), index);
    return name;
}

} // namespace

// Built on first use and dropped again by endLaunchAnimation, so a call after that makes a new
// page.
std::shared_ptr<ImageView> QXLogonViewController::launchPage()
{
    if (!m_launchPage) {
        auto l = layout();
        m_launchPage = std::make_shared<ImageView>(Rect(0, 0, l.W, l.H));
        m_launchPage->setImage(ImageCatalog::named(sizedName("launch_page_%ldx%ld.jpg", l.W, l.H)));
        m_launchPage->setUserInteractionEnabled(true);
    }
    return m_launchPage;
}

// Built on first use one screen width to the right, out of sight, until showLaunchGuidePage slides
// it in. hideLaunchGuidePage drops it, so the next showing starts again at the first picture.
std::shared_ptr<ScrollView> QXLogonViewController::guidePage()
{
    if (!m_guidePage) {
        auto l = layout();
        m_guidePage = std::make_shared<ScrollView>(Rect(l.W, 0, l.W, l.H));
        m_guidePage->setPagingEnabled(true);
        m_guidePage->setShowsHorizontalScrollIndicator(false);
        m_guidePage->setBounces(false);
        // Three screens wide, so the pages rest at offsets 0, W and 2 * W; launchPageTaped relies
        // on this to recognise the last one.
        m_guidePage->setContentSize(Size(3 * l.W, l.H));
        for (long i = 0; i < 3; ++i) {
            auto page = std::make_shared<ImageView>(Rect(i * l.W, 0, l.W, l.H));
            // The pictures are numbered from 1, hence i + 1: on a 375 by 667 screen the first is
            // Guide_page_375x667_1.
            page->setImage(ImageCatalog::named(sizedName("Guide_page_%ldx%ld_%ld", l.W, l.H, i + 1)));
            m_guidePage->addSubview(page);
        }
        // The controller owns the page, the page its recognizer and the recognizer this action. A
        // strong reference here would close that ring and keep all of them alive.
        std::weak_ptr<QXLogonViewController> weakSelf = protectedThis();
        auto tap = std::make_shared<TapGestureRecognizer>();
        tap->addAction(qx::weakLambda(weakSelf, [](QXLogonViewController& self, GestureRecognizer&) {
            self.launchPageTaped();
        }));
        m_guidePage->addGestureRecognizer(tap);
    }
    return m_guidePage;
}

// Parks the content one screen to the right, where logoAnimation later fetches it from.
std::shared_ptr<View> QXLogonViewController::logonContentView()
{
    if (!m_logonContentView) {
        auto l = layout();
        m_logonContentView = std::make_shared<View>(Rect(l.W, 0, l.W, l.H));
        m_logonContentView->setBackgroundColor(Color::whiteColor());
        // Has to come after the member is set, because buildLogonContent works on
        // m_logonContentView directly.
        buildLogonContent();
    }
    return m_logonContentView;
}

std::shared_ptr<ImageView> QXLogonViewController::logoImageView1()
{
    if (!m_logoImageView1) {
        m_logoImageView1 = std::make_shared<ImageView>(ImageCatalog::named("icon_logo1"));
        // Stays hidden until logoAnimation has a start position for it.
        m_logoImageView1->setHidden(true);
    }
    return m_logoImageView1;
}

std::shared_ptr<ImageView> QXLogonViewController::logoImageView2()
{
    if (!m_logoImageView2) {
        m_logoImageView2 = std::make_shared<ImageView>(ImageCatalog::named("icon_logo2"));
        m_logoImageView2->setAlpha(0);
    }
    return m_logoImageView2;
}

// Holds the three input rows. It is built at the origin, and buildLogonContent gives it its place
// on the screen.
std::shared_ptr<View> QXLogonViewController::inputContentView()
{
    if (m_inputContentView)
        return m_inputContentView;
    auto l = layout();
    double A = l.W - 20;
    // Three rows of 50 * s and two separators of 0.5 make 150 * s + 1. With s = 1 the rows start
    // at 0, 50.5 and 101 and the last ends at 151. The keyboard moves and buildLogonContent count
    // on this same height.
    m_inputContentView = std::make_shared<View>(Rect(0, 0, A, 150 * l.s + 1));
    m_inputContentView->setBackgroundColor(Color::whiteColor());
    m_inputContentView->setCornerRadius(8);

    auto rowLabel = [&](double y, const char* text) {
        auto label = std::make_shared<QXLabel>(Rect(10, y, 70 * l.s, 50 * l.s));
        label->setBackgroundColor(Color::clearColor());
        label->setTextAlignment(TextAlignment::Right);
        label->setVerticalAlignment(QXVerticalAlignmentMiddle);
        label->setTextColor(QXColorMaker::gray5D5D5DWithAlpha(1.0));
        label->setFont(Font::systemFontOfSize(17 * l.s));
        label->setUserInteractionEnabled(false);
        label->setText(text);
        m_inputContentView->addSubview(label);
    };
    auto separator = [&](double y) {
        auto line = std::make_shared<View>(Rect(0, y, A, 0.5));
        line->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1.0));
        m_inputContentView->addSubview(line);
    };
    auto placeField = [&](const std::shared_ptr<TextField>& field, double y, double width) {
        field->setFrame(Rect(70 * l.s + 10, y, width, 50 * l.s));
        m_inputContentView->addSubview(field);
    };
    rowLabel(0, "机构：");
    placeField(tenantNameTextField(), 0, A - 70 * l.s);
    separator(50 * l.s);
    rowLabel(50 * l.s + 0.5, "用户名：");
    placeField(userNameTextField(), 50 * l.s + 0.5, A - 70 * l.s);
    separator(100 * l.s + 0.5);
    rowLabel(100 * l.s + 1, "密码：");
    // The password row gets no arrow button, and its field is 20 * s narrower than the other two.
    placeField(passwordTextField(), 100 * l.s + 1, A - 90 * l.s);

    // The arrow buttons at the right end of the tenant and user fields open the pickers.
    for (auto& field : { m_tenantNameTextField, m_userNameTextField }) {
        double h = 50 * l.s;
        std::weak_ptr<QXLogonViewController> weakSelf = protectedThis();
        // The insets leave the icon half the button's side each way: with h = 50 that is a 25 by
        // 25 area, set off centre by the unequal h / 8 and 3 * h / 8.
        auto arrow = QXUIFactory::buttonWithFrame(Rect(0, 0, h, h), { .image = "icon_down_in_field", .contentEdgeInsets = EdgeInsets { h / 4, h / 8, h / 4, 3 * h / 8 } }, this, qx::weakLambda(weakSelf, [](QXLogonViewController& self, Control& sender) {
            self.showSelectTableView(sender);
        }));
        // Both arrows and the servers button call the same showSelectTableView; the tags 0, 1 and
        // 2 are what tells the senders apart.
        arrow->setTag(field->tag());
        field->setRightView(arrow);
        field->setRightViewMode(TextFieldViewMode::Always);
    }
    return m_inputContentView;
}

// Common setup of the three fields. The tag decides the behaviour: 2 is the password, with hidden
// input and a Join key, while 0 and 1 get a Next key. The frame is left empty because
// inputContentView sets it.
static std::shared_ptr<TextField> makeLogonField(QXLogonViewController& owner, int tag, const Value& text, double s)
{
    auto field = QXUIFactory::textFieldWithFrame(Rect(), std::string());
    field->setDelegate(qx::sharedFrom(&owner));
    field->setBorderStyle(TextBorderStyle::None);
    field->setKeyboardType(KeyboardType::ASCIICapable);
    field->setFont(Font::systemFontOfSize(17 * s));
    field->setTextColor(QXColorMaker::gray171717WithAlpha(1.0));
    field->setReturnKeyType(tag == 2 ? ReturnKeyType::Join : ReturnKeyType::Next);
    field->setTag(tag);
    field->setSecureTextEntry(tag == 2);
    // A stored value that is not a string leaves the field empty.
    if (text.isString())
        field->setText(text.asString());
    return field;
}

// The stored name is read just once, when the field is created. A later change of the current user
// does not reach the field through this getter; the user name and password fields work the same
// way.
std::shared_ptr<TextField> QXLogonViewController::tenantNameTextField()
{
    if (!m_tenantNameTextField)
        m_tenantNameTextField = makeLogonField(*this, 0, QXSessionState::shared().currentUser()->tenantLoginName(), layout().s);
    return m_tenantNameTextField;
}

std::shared_ptr<TextField> QXLogonViewController::userNameTextField()
{
    if (!m_userNameTextField)
        m_userNameTextField = makeLogonField(*this, 1, QXSessionState::shared().currentUser()->userLoginName(), layout().s);
    return m_userNameTextField;
}

std::shared_ptr<TextField> QXLogonViewController::passwordTextField()
{
    if (!m_passwordTextField)
        m_passwordTextField = makeLogonField(*this, 2, QXSessionState::shared().currentUser()->password(), layout().s);
    return m_passwordTextField;
}

// Common setup of the two check boxes; the caller adds the action afterwards.
static std::shared_ptr<QXCheckBox> makeCheckBox(const std::string& titleKey, bool checked, const Color& outline, double s)
{
    auto box = std::make_shared<QXCheckBox>(Rect(0, 0, 100 * s, 25 * s));
    box->setBoxHeight(16 * s);
    box->setTitle(QXCommonUtil::getLocalizedStringWithKey(titleKey));
    box->titleLabel()->setFont(Font::systemFontOfSize(16 * s));
    box->setTintColor(greenColor);
    box->setUncheckedFillColor(Color::whiteColor());
    box->setBoxOutlineColor(outline);
    box->setChecked(checked);
    return box;
}

std::shared_ptr<QXCheckBox> QXLogonViewController::rememberMeCheckBox()
{
    if (!m_rememberMeCheckBox) {
        m_rememberMeCheckBox = makeCheckBox("rememberMe", QXSessionState::shared().currentUser()->isRememberMe(), Color::clearColor(), layout().s);
        std::weak_ptr<QXLogonViewController> weakSelf = protectedThis();
        // Attached after makeCheckBox has set the stored state, so that first setting cannot reach
        // rememberMeCheckBoxChange as if the user had tapped.
        m_rememberMeCheckBox->addAction(ControlEventValueChanged, qx::weakLambda(weakSelf, [](QXLogonViewController& self, Control& sender) {
            self.rememberMeCheckBoxChange(static_cast<QXCheckBox&>(sender));
        }));
    }
    return m_rememberMeCheckBox;
}

std::shared_ptr<QXCheckBox> QXLogonViewController::autoLogonCheckBox()
{
    if (!m_autoLogonCheckBox) {
        m_autoLogonCheckBox = makeCheckBox("autoLogon", QXSessionState::shared().currentUser()->isAutoLogon(), Color::whiteColor(), layout().s);
        std::weak_ptr<QXLogonViewController> weakSelf = protectedThis();
        m_autoLogonCheckBox->addAction(ControlEventValueChanged, qx::weakLambda(weakSelf, [](QXLogonViewController& self, Control& sender) {
            self.autoLogonCheckBoxChange(static_cast<QXCheckBox&>(sender));
        }));
    }
    return m_autoLogonCheckBox;
}

// Made with its size only. buildLogonContent places it, and onKeyBoardShow and hiddenKeyboard then
// move this same button up and down.
std::shared_ptr<Button> QXLogonViewController::logOnButton()
{
    if (!m_logOnButton) {
        auto l = layout();
        std::weak_ptr<QXLogonViewController> weakSelf = protectedThis();
        m_logOnButton = QXUIFactory::buttonWithFrame(Rect(0, 0, l.W - 20, 50 * l.s), { .backgroundColor = greenColor, .cornerRadius = 5, .borderWidth = 1, .borderColor = Color::clearColor(), .title = QXCommonUtil::getLocalizedStringWithKey("logon"), .titleFont = Font::systemFontOfSize(17 * l.s), .titleColor = Color::whiteColor(), .disabledColor = Color::clearColor() },
            this, qx::weakLambda(weakSelf, [](QXLogonViewController& self, Control&) {
                self.onLogOnClicked();
            }));
    }
    return m_logOnButton;
}

std::shared_ptr<QXLabel> QXLogonViewController::serversLabel()
{
    if (!m_serversLabel) {
        auto l = layout();
        m_serversLabel = std::make_shared<QXLabel>();
        m_serversLabel->setBackgroundColor(Color::clearColor());
        m_serversLabel->setTextColor(greenColor);
        m_serversLabel->setFont(Font::systemFontOfSize(14 * l.s));
        // The label lies over the servers button, so it must let taps through to it.
        m_serversLabel->setUserInteractionEnabled(false);
        m_serversLabel->setVerticalAlignment(QXVerticalAlignmentMiddle);
        // updateServersLabel calls serversLabel() again. That ends at once because the member is
        // already set; moved above the assignment, this line would recurse without end.
        updateServersLabel(QXSessionState::shared().rememberedUserDic()["urlMap"]["currentUrlDic"]);
    }
    return m_serversLabel;
}

// Goes through the getter, so it may be called before the label exists: the label is then created
// with the remembered server and at once given the text for this one.
void QXLogonViewController::updateServersLabel(const Value& server)
{
    serversLabel()->setText(QXCommonUtil::getLocalizedStringWithKey("logonTo") + server["name"].description());
}

// Stacks the content from top to bottom, each position derived from the one above. It runs once,
// from logonContentView; a second run would add another background, experience button and servers
// bar.
void QXLogonViewController::buildLogonContent()
{
    auto l = layout();
    auto& content = *m_logonContentView;
    auto background = std::make_shared<ImageView>(ImageCatalog::named("icon_login_bg"));
    background->setFrame(view()->frame());
    content.addSubview(background);

    Size logo1 = logoImageView1()->image().size();
    Size logo2 = logoImageView2()->image().size();
    // Two thirds of the free height go above the logos and one third below. If b is 142 and the
    // scaled logos are 75 high together, 142 - 75 - 7 leaves 60, so the first logo starts at 40
    // and 20 remain above the panel.
    double G = (l.b - (logo1.height + logo2.height) * l.k - 7) * 2 / 3;
    m_logoImageView1->setFrame(Rect((l.W - logo1.width * l.k) / 2, G, logo1.width * l.k, logo1.height * l.k));
    content.addSubview(m_logoImageView1);
    m_logoImageView2->setFrame(Rect((l.W - logo2.width * l.k) / 2, G + logo1.height * l.k + 7, logo2.width * l.k, logo2.height * l.k));
    content.addSubview(m_logoImageView2);

    inputContentView()->setFrame(Rect(10, l.b, l.W - 20, 150 * l.s + 1));
    content.addSubview(m_inputContentView);

    // On a 320 by 568 screen the panel ends at 293, so the check boxes start at 309.
    double y1 = l.b + 150 * l.s + 1 + 16 * l.s;
    rememberMeCheckBox()->setFrame(Rect(40, y1, 100 * l.s, 25 * l.s));
    content.addSubview(m_rememberMeCheckBox);
    autoLogonCheckBox()->setFrame(Rect(l.W - 100 * l.s - 40, y1, 100 * l.s, 25 * l.s));
    content.addSubview(m_autoLogonCheckBox);

    // Continuing that example, 309 + 25 + 16 puts the log-on button at 350. hiddenKeyboard repeats
    // this sum to bring the button back, so a change of spacing here must be made there too.
    double y2 = y1 + 25 * l.s + 16 * l.s;
    logOnButton()->setFrame(Rect(10, y2, l.W - 20, 50 * l.s));
    content.addSubview(m_logOnButton);

    double y3 = y2 + 50 * l.s + 10 * l.H / 480;
    std::weak_ptr<QXLogonViewController> weakSelf = protectedThis();
    m_experienceButton = QXUIFactory::buttonWithFrame(Rect(10, y3, l.W - 20, 50 * l.s), { .backgroundColor = Color(87 / 255.0, 117 / 255.0, 187 / 255.0, 1), .cornerRadius = 5, .borderWidth = 1, .borderColor = Color::clearColor(), .title = "免费体验", .titleFont = Font::systemFontOfSize(17 * l.s), .titleColor = Color::whiteColor(), .disabledColor = Color::clearColor() }, this,
        qx::weakLambda(weakSelf, [](QXLogonViewController& self, Control&) {
            self.showExperienceViewController();
        }));
    content.addSubview(m_experienceButton);

    // One point wider than the screen on both sides, so the border's left and right edges fall
    // outside it and only the horizontal lines show.
    Rect barFrame(-1, l.H - 30 * l.s, l.W + 2, 30 * l.s);
    m_serversButton = QXUIFactory::buttonWithFrame(barFrame, { .borderWidth = 0.5, .borderColor = QXColorMaker::grayA3A3A3WithAlpha(0.4), .title = std::string(), .titleFont = Font::systemFontOfSize(14 * l.s), .titleColor = Color::clearColor(), .disabledColor = Color::clearColor() }, this, qx::weakLambda(weakSelf, [](QXLogonViewController& self, Control& sender) {
        self.showSelectTableView(sender);
    }));
    m_serversButton->setTag(2);
    serversLabel()->setFrame(Rect(10, 0, barFrame.width() - 20, barFrame.height()));
    m_serversButton->addSubview(m_serversLabel);
    content.addSubview(m_serversButton);
}

// Starts the wait for the launch image. The weak reference means a controller that goes away
// before the time is up is not kept alive by the timer.
void QXLogonViewController::launchAnimation()
{
    m_launchAnimationDone = false;
    std::weak_ptr<QXLogonViewController> weakSelf = protectedThis();
    DispatchQueue::main()->asyncAfter(launchDuration, qx::weakLambda(weakSelf, [](QXLogonViewController& self) {
        self.launchTimeIsUp();
    }));
}

void QXLogonViewController::endLaunchAnimation()
{
    // Uses the member and not launchPage(), which would create a page merely to slide it away.
    auto page = m_launchPage;
    if (!page)
        return;
    auto l = layout();
    View::animate(0.4, [page, l] { page->setFrame(Rect(-l.W, 0, l.W, l.H)); }, [this, page](bool) {
        page->removeFromSuperview();
        // Forgets the page only if it is still the current one; a page made while this one slid
        // out stays.
        if (m_launchPage == page)
            m_launchPage = nullptr;
    });
}

void QXLogonViewController::showLaunchGuidePage()
{
    auto page = guidePage();
    view()->addSubview(page);
    auto l = layout();
    View::animate(0.4, [page, l] { page->setFrame(Rect(0, 0, l.W, l.H)); });
}

// Handles a tap on the guide pages: it scrolls one page on, or on the last page leaves the guide
// for the log-on content.
void QXLogonViewController::launchPageTaped()
{
    auto page = m_guidePage;
    if (!page)
        return;
    auto l = layout();
    double x = page->contentOffset().x;
    // Allows 10 points of slack for the last page. With W = 375 the limit is 740: taps at offsets
    // 0 and 375 scroll on to 375 and 750, and a tap at 750 ends the guide.
    if (x < 2 * l.W - 10) {
        View::animate(0.4, [page, x, l] { page->setContentOffset(Point(x + l.W, 0)); });
        return;
    }
    m_launchAnimationDone = true;
    // Both moves take 0.4 seconds, so the guide leaves to the left while the log-on content comes
    // in from the right.
    hideLaunchGuidePage();
    logoAnimation();
}

void QXLogonViewController::hideLaunchGuidePage()
{
    auto page = m_guidePage;
    if (!page)
        return;
    auto l = layout();
    View::animate(0.4, [page, l] { page->setFrame(Rect(-l.W, 0, l.W, l.H)); }, [this, page](bool) {
        page->removeFromSuperview();
        if (m_guidePage == page)
            m_guidePage = nullptr;
    });
}

// Brings the log-on content in, lets the first logo rise from the panel's top edge to its place,
// then fades in the second. The content view is not added to a superview here, so that has to be
// done elsewhere for it to be seen.
void QXLogonViewController::logoAnimation()
{
    auto l = layout();
    auto content = logonContentView();
    // An x above 100 means the content is still parked at W; once it is at 0 a repeated call plays
    // only the logos.
    if (content->frame().x() > 100)
        View::animate(0.4, [content, l] { content->setFrame(Rect(0, 0, l.W, l.H)); });
    auto logo1 = logoImageView1();
    auto logo2 = logoImageView2();
    // Valid only because logonContentView() above has laid the logo out. This frame is where the
    // rise ends; the start differs in y alone.
    Rect laidOut = logo1->frame();
    logo1->setHidden(false);
    logo1->setFrame(Rect(laidOut.x(), l.b, laidOut.width(), laidOut.height()));
    logo2->setAlpha(0);
    // The fade waits for the rise to complete, so the whole sequence takes 1.5 seconds.
    View::animate(1.0, [logo1, laidOut] { logo1->setFrame(laidOut); }, [logo2](bool) {
        View::animate(0.5, [logo2] { logo2->setAlpha(1); });
    });
}

void QXLogonViewController::onKeyBoardShow(const Notification& notification)
{
    // Only the log-on screen itself moves its content; a page presented over it has its own.
    if (presentedViewController() || !isViewLoaded() || !view()->window())
        return;
    auto l = layout();
    double K = notification.userInfo[Keyboard::frameEndKey]["height"].doubleValue();
    auto button = logOnButton();
    // The keyboard stays below the button, so nothing moves. On 320 by 568 the resting button ends
    // at 400 and keyboards up to 168 high return here. A button already lifted has K + 2 below it,
    // so a repeated notice at that height returns as well.
    if (K <= l.H - button->frame().y() - 50 * l.s)
        return;
    // Puts the button 2 points above the keyboard, but never higher than the panel's height, so
    // that the panel still fits over it. With H = 568, K = 253 and s = 1 this gives 263.
    double buttonY = std::max(l.H - K - 50 * l.s - 2, 150 * l.s + 1);
    View::animate(0.3, [button, buttonY, l] { button->setFrame(Rect(button->frame().x(), buttonY, button->frame().width(), 50 * l.s)); });
    // True when keyboard, button and gap need more than the space under the resting panel: here
    // 305 against 275, so the panel must move too.
    if (K + 50 * l.s + 2 > l.H - l.b - 150 * l.s - 1) {
        auto input = inputContentView();
        // Makes the panel end where the button begins: 568 - 253 - 203 = 112, and 112 + 151 = 263.
        // On very short screens both limits apply, with the panel at 0 and the button right below
        // it.
        double inputY = std::max(l.H - K - 200 * l.s - 3, 0.0);
        View::animate(0.3, [input, inputY] {
            Rect frame = input->frame();
            input->setFrame(Rect(frame.x(), inputY, frame.width(), frame.height()));
        });
    }
}

// Puts the button and the panel back where buildLogonContent laid them out. The positions are
// computed, not remembered, so it also works when the keyboard never moved anything.
void QXLogonViewController::hiddenKeyboard()
{
    auto l = layout();
    auto button = logOnButton();
    auto input = inputContentView();
    double buttonY = l.b + 150 * l.s + 1 + 16 * l.s + 25 * l.s + 16 * l.s;
    View::animate(0.3, [button, input, buttonY, l] {
        Rect frame = button->frame();
        button->setFrame(Rect(frame.x(), buttonY, frame.width(), frame.height()));
        Rect inputFrame = input->frame();
        input->setFrame(Rect(inputFrame.x(), l.b, inputFrame.width(), inputFrame.height()));
    });
}

void QXLogonViewController::touchesEnded(const TouchList&)
{
    // Takes the focus from whichever field has it, which closes the keyboard.
    view()->endEditing(true);
}
