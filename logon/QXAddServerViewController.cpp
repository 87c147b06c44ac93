/*
 * Builds a page with a name field and an address field and turns what is typed into an entry of
 * the session's remembered user record. The constructor takes the backdrop picture and viewDidLoad
 * lays it under the fields. Return in the address field then runs a fixed sequence: empty check,
 * duplicate check, append, file write, callback, dismissal. Both the duplicate check and the
 * stored entry go through storedAddress, so a missing scheme is filled in the same way for
 * comparing and for saving.
 */
#include "logon/QXAddServerViewController.h"

#include "foundation/QXCommonUtil.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXRememberedUsersFile.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "logon/QXBlurredBackdrop.h"
#include "net/QXSessionState.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cctype>

using namespace qx;

namespace {

// The length of a leading "scheme://", or 0 when the text does not begin with one.
size_t schemeLength(const std::string& text)
{
    size_t marker = text.find("://");
    // A marker at 0 means there is nothing before "://". An empty text has no marker, so text[0]
    // is read only when there is a character.
    if (marker == std::string::npos || marker == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return 0;
    for (size_t i = 1; i < marker; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return 0;
    }
    return marker + 3;
}

} // namespace

QXAddServerViewController::QXAddServerViewController()
{
    m_backgroundImage = QXBlurredBackdrop::snapshotOfWindow();
    setIsHiddeNavigationBar(*this, true);
    setIsNeedTableView(*this, false);
}

QXAddServerViewController::~QXAddServerViewController() = default;

std::string QXAddServerViewController::storedAddress(const std::string& typed)
{
    if (schemeLength(typed))
        return typed;
    return "http://" + typed;
}

std::string QXAddServerViewController::comparableAddress(const std::string& address)
{
    std::string text = storedAddress(address);
    size_t hostStart = schemeLength(text);
    size_t hostEnd = text.find('/', hostStart);
    if (hostEnd == std::string::npos)
        hostEnd = text.size();
    std::transform(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(hostEnd), text.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    while (text.size() > hostStart && text.back() == '/')
        text.pop_back();
    return text;
}

void QXAddServerViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // The backdrop goes in before the fields, which would otherwise lie beneath the blur.
    QXBlurredBackdrop::addBackdrop(*view(), m_backgroundImage);
    createUI();
}

void QXAddServerViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    m_serverNameTextField->becomeFirstResponder();
}

void QXAddServerViewController::createUI()
{
    double width = Screen::mainScreen().size().width;
    auto delegate = qx::sharedFrom(this);
    m_serverNameTextField = QXUIFactory::textFieldWithFrame(Rect(30, 80, width - 60, 40),
        QXCommonUtil::getLocalizedStringWithKey("serversName"));
    m_serverNameTextField->setReturnKeyType(ReturnKeyType::Next);
    m_serverNameTextField->setDelegate(delegate);
    view()->addSubview(m_serverNameTextField);

    m_urlTextField = QXUIFactory::textFieldWithFrame(Rect(30, 130, width - 60, 40),
        QXCommonUtil::getLocalizedStringWithKey("serversUrl"));
    m_urlTextField->setReturnKeyType(ReturnKeyType::Done);
    m_urlTextField->setTag(1);
    m_urlTextField->setDelegate(delegate);
    view()->addSubview(m_urlTextField);
}

bool QXAddServerViewController::checkResetUrl() const
{
    // A match on either the name or the address is enough, so a known address under a new name is
    // refused too. Names are compared exactly, case included. With no list there is nothing to
    // clash with, and an entry's name or url that is not a string is passed over.
    auto& record = QXSessionState::shared().rememberedUserDic();
    Value list = record["urlMap"]["urlDicList"];
    if (!list.isArray())
        return false;
    const std::string& name = m_serverNameTextField->text();
    std::string address = comparableAddress(m_urlTextField->text());
    for (size_t i = 0; i < list.count(); ++i) {
        Value entry = list.at(i);
        if (entry["name"].isString() && entry["name"].asString() == name)
            return true;
        if (entry["url"].isString() && comparableAddress(entry["url"].asString()) == address)
            return true;
    }
    return false;
}

bool QXAddServerViewController::textFieldShouldReturn(TextField& field)
{
    if (&field == m_serverNameTextField.get()) {
        m_urlTextField->becomeFirstResponder();
        return true;
    }
    if (&field != m_urlTextField.get())
        return true;

    view()->endEditing(true);
    const std::string& name = m_serverNameTextField->text();
    const std::string& address = m_urlTextField->text();
    if (name.empty() || address.empty()) {
        QXProgressHUD::alertWithTitle(Value(QXCommonUtil::getLocalizedStringWithKey("wholeServersMessaage")), Value(std::string()));
        return true;
    }
    if (checkResetUrl()) {
        QXProgressHUD::alertWithTitle(Value(QXCommonUtil::getLocalizedStringWithKey("reInputServersNameOrUrl")), Value(std::string()));
        return true;
    }

    Value entry = Value::dictionary();
    entry.set("name", Value(name));
    entry.set("url", Value(storedAddress(address)));

    // Each missing level is created and hung into its parent before the next is read, so a first
    // server works on an empty record. The later append and set act on local values that are not
    // put back, so the code counts on copies of a Value sharing one container.
    Value record = QXSessionState::shared().rememberedUserDic();
    if (!record.isDictionary()) {
        record = Value::dictionary();
        QXSessionState::shared().setRememberedUserDic(record);
    }
    Value urlMap = record["urlMap"];
    if (!urlMap.isDictionary()) {
        urlMap = Value::dictionary();
        record.set("urlMap", urlMap);
    }
    Value list = urlMap["urlDicList"];
    if (!list.isArray()) {
        list = Value::array();
        urlMap.set("urlDicList", list);
    }
    list.append(entry);
    urlMap.set("currentUrlDic", entry);
    // The file is written before the block runs, so code that reacts to the new server comes after
    // the write.
    QXRememberedUsersFile::write(record);

    // A presenter that set no block gets nothing; the server is stored all the same.
    if (m_addServerDoneBlock)
        m_addServerDoneBlock(entry);
    dismissViewControllerAnimated(true);
    return true;
}

bool QXAddServerViewController::textFieldShouldChangeCharactersInRange(TextField&, TextRange, const std::string& replacement)
{
    return replacement != "\n";
}

void QXAddServerViewController::touchesEnded(const TouchList&)
{
    view()->endEditing(true);
    dismissViewControllerAnimated(true);
}
