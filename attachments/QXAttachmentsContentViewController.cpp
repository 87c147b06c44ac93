/*
 * Shows one file in a web view, with a bottom bar and a pop-up menu to download, open or delete
 * its local copy. viewDidLoad builds the web view and starts loading, from the local copy or else
 * from the address the server names, and then builds the controls. m_fileHaveDownload links the
 * steps: loadWebView sets it, refreshAttachmentUI turns it into enabled buttons and menu entries,
 * and finishing a download, deleting or coming back to the screen updates both. The file is known
 * by an attachment record or, failing that, by a file model.
 */
#include "attachments/QXAttachmentsContentViewController.h"

#include "attachments/QXAttachmentFileNames.h"
#include "attachments/QXAttachmentsModel.h"
#include "attachments/QXDownloadManagerViewController.h"
#include "attachments/QXFileModel.h"
#include "attachments/QXFilesDownloadManage.h"
#include "attachments/QXFirstDownloadHint.h"
#include "foundation/QXAlertView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXSessionFolders.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/QXInternetConnecter.h"
#include "net/QXSessionState.h"
#include "platform/base/FileSystem.h"
#include "platform/base/TextEncoding.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/net/HTTPError.h"
#include "platform/net/HTTPRequest.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/services/FilePreviewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebPageBundle.h"
#include "platform/web/WebRequest.h"
#include "platform/web/WebView.h"

using namespace qx;

namespace {

// Takes the result of localCopyPath unchecked: no path counts as no file, and so does a folder
// lying at the path.
bool isFile(const std::optional<std::string>& path)
{
    return path && FileSystem::exists(*path) && !FileSystem::isDirectory(*path);
}

// Runs an operation that a bar button sent with the button untouchable meanwhile.
void whileUntouchable(Button* sender, const std::function<void()>& work)
{
    // The sender is null when the operation was chosen in the pop-up menu; the work then runs with
    // no button to hold back.
    if (sender)
        sender->setUserInteractionEnabled(false);
    work();
    if (sender)
        sender->setUserInteractionEnabled(true);
}

} // namespace

QXAttachmentsContentViewController::QXAttachmentsContentViewController() = default;
QXAttachmentsContentViewController::~QXAttachmentsContentViewController() = default;

void QXAttachmentsContentViewController::viewDidLoad()
{
    setIsNeedTableView(*this, false);
    ViewController::viewDidLoad();
    // A bar that is there already is kept, so that no second one is added.
    if (!customNavigationBar(*this))
        setCustomNavigationBar(*this, QXUIFactory::addCustomNavigationBarFormViewController(*this));
    m_menuItems.clear();
    // Comes before createUI, which ends by enabling the buttons from the m_fileHaveDownload that
    // is set here.
    loadWebView();
    createUI();
}

// The place of the local copy, the attachment record going before the file model. A path is no
// proof that the file exists, which is why callers pass it through isFile. There is none without a
// record, or for a file model when the position folder is missing.
std::optional<std::string> QXAttachmentsContentViewController::localCopyPath() const
{
    if (auto attachment = attachmentsModel())
        return QXFilesDownloadManage::attachmentTargetPath(*attachment);
    if (auto record = fileModel()) {
        auto folder = QXSessionFolders::positionSubfolder(QXFilesDownloadManage::attachmentsFolderName);
        if (!folder)
            return std::nullopt;
        return FileSystem::join(*folder, QXFilesDownloadManage::attachmentSubpath(record->formId(), record->instanceId(), record->nameOnDisk()));
    }
    return std::nullopt;
}

// Makes the Location of a redirect loadable in two independent steps: characters of an object
// storage address are escaped first, then an address without a host gets the one of the session's
// base address.
std::string QXAttachmentsContentViewController::pageAddress(const std::string& location)
{
    std::string address = location;
    const std::string& domain = QXInternetConnecter::objectStorageDomain();
    // An empty domain has to be ruled out first, since find would report it in every location. A
    // raw space cannot stand in an address and a plus may be read as a space, so "a b+c" becomes
    // "a%20b%2bc". Percent signs are copied as they are, which keeps escapes already present from
    // being escaped twice.
    if (!domain.empty() && location.find(domain) != std::string::npos) {
        address.clear();
        for (char c : location) {
            if (c == ' ')
                address += "%20";
            else if (c == '+')
                address += "%2b";
            else
                address += c;
        }
    }
    // Only a path from the root lacks its host; one starting with "//" names a host itself and is
    // left alone.
    if (!address.empty() && address.front() == '/' && address.rfind("//", 0) != 0) {
        std::string base = QXSessionState::shared().baseUrlText();
        size_t scheme = base.find("://");
        size_t pathStart = scheme == std::string::npos ? std::string::npos : base.find('/', scheme + 3);
        address = base.substr(0, pathStart) + address;
    }
    return address;
}

// Makes the web view and picks the source of its page: the local copy where there is one, else,
// for an attachment, the address the server redirects to. A file model without a copy loads
// nothing.
void QXAttachmentsContentViewController::loadWebView()
{
    Size screen = Screen::mainScreen().bounds().size;
    m_webView = std::make_shared<WebView>(Rect(0, 0, screen.width, screen.height - bottomBarHeight));
    m_webView->setBackgroundColor(Color::clearColor());
    m_webView->setScalesPageToFit(true);
    // The web view starts under the navigation bar, which is laid over it: the page begins below
    // the bar, and so does the scroll indicator, which also keeps off the right edge.
    m_webView->scrollView()->setContentInset(EdgeInsets { navigationBarInset, 0, 0, 0 });
    m_webView->scrollView()->setScrollIndicatorInsets(EdgeInsets { navigationBarInset, 0, 0, -3 });
    m_webView->setDelegate(qx::sharedFrom(this));
    view()->addSubview(m_webView);
    // The web view was just added above the bar and would cover it.
    if (auto bar = customNavigationBar(*this))
        view()->bringSubviewToFront(bar.get());

    auto path = localCopyPath();
    if (auto attachment = attachmentsModel()) {
        if (isFile(path)) {
            m_fileHaveDownload = true;
            loadLocalCopy(*path);
            return;
        }
        m_fileHaveDownload = false;
        // The progress started here is ended by webViewDidFinishLoad or loadFailed, so every way
        // out of the request below has to lead to one of them.
        if (auto bar = customNavigationBar(*this))
            bar->showProgress();
        // Decided from the server's file name, since the address that comes back need not end in
        // the file's extension.
        bool isText = FilePreviewController::kindForPath(attachment->fileName().stringValue()) == FilePreviewController::Kind::Text;
        // This request only asks where the file lies, in the answer's Location header; its content
        // is loaded by a second request to that address.
        QXInternetConnecter::redirectRequestWithBaseUrl(QXInternetConnecter::dataEndpoint(QXSessionState::shared().baseUrlText()),
            attachment->requestParams(),
            qx::weakLambda(this, [isText](QXAttachmentsContentViewController& self, const HTTPHeaders& headers, const QXOutcome& outcome) {
                std::string location = headers.get("Location");
                // An answer that names no file leaves nothing to show: say so rather than an empty page.
                if (!outcome.success() || location.empty()) {
                    self.loadFailed();
                    return;
                }
                std::string address = pageAddress(location);
                if (isText) {
                    self.loadServerText(address);
                    return;
                }
                self.m_webView->loadRequest(WebRequest(address));
            }));
        return;
    }
    // Without its copy a file model leaves the page empty; the bar then offers the download, which
    // answers with a hint to go to the attachment list.
    if (fileModel()) {
        m_fileHaveDownload = isFile(path);
        if (m_fileHaveDownload)
            loadLocalCopy(*path);
    }
}

void QXAttachmentsContentViewController::loadLocalCopy(const std::string& path)
{
    std::string address = WebPageBundle::fileURL(path);
    // A plain text file carries no word of its encoding, and the engine would guess one (a Chinese
    // text read as Latin-1): the page gets the bytes with the encoding they show. A file too large
    // to hold in memory is left to the engine.
    if (FilePreviewController::kindForPath(path) == FilePreviewController::Kind::Text) {
        // A read that fails for another reason also gives nothing here and falls through to the
        // plain request below.
        if (auto text = FileSystem::read(path, nullptr, largestTextHandedOver)) {
            m_webView->loadData(std::vector<uint8_t>(text->begin(), text->end()), "text/plain",
                TextEncoding::name(TextEncoding::plainTextEncoding(*text)), address);
            return;
        }
    }
    m_webView->loadRequest(WebRequest(address));
}

void QXAttachmentsContentViewController::loadServerText(const std::string& address)
{
    // The engine would take the charset the answer names on trust, and servers name UTF-8 for any
    // text: the bytes are fetched here and read by the rule a downloaded copy is read by, which
    // keeps the named charset only where the bytes are valid in it.
    QXInternetConnecter::downloadFileWithUrl(address, nullptr, nullptr,
        qx::weakLambda(this, [address](QXAttachmentsContentViewController& self, const QXInternetConnecter::Request& request, const QXOutcome& outcome) {
            if (!outcome.success()) {
                // Text too large to be fetched into memory goes to the engine by its address, at
                // the price of the engine choosing the encoding. Other errors end in the alert.
                if (request->error() && request->error()->code == HTTPError::Code::AnswerTooLarge)
                    self.m_webView->loadRequest(WebRequest(address));
                else
                    self.loadFailed();
                return;
            }
            // A transfer can succeed and still bring an error page, whose text would be shown as
            // the file's; only the statuses 200 to 299 are taken.
            int status = request->responseStatusCode();
            if (status < 200 || status >= 300) {
                self.loadFailed();
                return;
            }
            const std::string& text = request->responseData();
            self.m_webView->loadData(std::vector<uint8_t>(text.begin(), text.end()), "text/plain",
                TextEncoding::name(TextEncoding::labelledTextEncoding(text, request->responseHeaders().charset())), address);
        }));
}

// Builds the two bar buttons and the bottom bar. The refresh at its end uses all four bottom
// buttons without a null check, so it has to stay behind their creation.
void QXAttachmentsContentViewController::createUI()
{
    Size screen = Screen::mainScreen().bounds().size;
    auto bar = customNavigationBar(*this);
    auto close = std::make_shared<Button>(Rect(0, 20, 44, 44), ButtonType::Custom);
    close->setImage(ImageCatalog::named("icon_close_filter"));
    // The button goes into this very bar, so a strong pointer in its action could tie the two into
    // a cycle that is never released.
    std::weak_ptr<QXCustomNavigationBar> weakBar = bar;
    close->addAction(ControlEventTouchUpInside, qx::weakLambda(weakBar, [](QXCustomNavigationBar& bar, Control& sender) {
        bar.backAction(static_cast<Button&>(sender));
    }));
    m_moreButton = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_more" }, this,
        qx::weakLambda(this, [](QXAttachmentsContentViewController& self, Control& sender) { self.showMoreActionMenu(static_cast<Button*>(&sender)); }));
    if (bar) {
        bar->setLeftButton(close);
        bar->setRightButton(m_moreButton);
    }

    auto bottom = std::make_shared<View>(Rect(0, screen.height - bottomBarHeight, screen.width, bottomBarHeight));
    bottom->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1));
    auto line = std::make_shared<View>(Rect(0, 0, screen.width, 0.5));
    line->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(0.6));
    bottom->addSubview(line);
    // A margin of 10 stays on either side: on a screen 380 wide each button is 90 wide, they start
    // at 10, 100, 190 and 280, and the last ends at 370.
    double width = (screen.width - 20) / 4;
    using Step = void (QXAttachmentsContentViewController::*)(Button*);
    // Capturing by reference works because makeButton is called only inside this function. The tap
    // handler outlives it and therefore copies the action.
    auto makeButton = [&](int index, const char* title, std::function<void(QXAttachmentsContentViewController&, Button*)> action) {
        auto button = std::make_shared<Button>(Rect(10 + width * index, 0, width, bottomBarHeight));
        button->setBackgroundColor(Color::clearColor());
        button->setTitle(title);
        button->titleLabel()->setFont(Font::systemFontOfSize(14));
        button->setTitleColor(QXColorMaker::gray171717WithAlpha(1));
        button->setTitleColor(QXColorMaker::gray999999WithAlpha(1), ControlStateDisabled);
        button->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [action](QXAttachmentsContentViewController& self, Control& sender) {
            action(self, static_cast<Button*>(&sender));
        }));
        bottom->addSubview(button);
        return button;
    };
    // Gives a member function that takes the tapped button the shape makeButton expects. Opening
    // takes no button, which is why it has a lambda of its own.
    auto step = [](Step member) {
        return [member](QXAttachmentsContentViewController& self, Button* sender) { (self.*member)(sender); };
    };
    m_openFileButton = makeButton(0, "打开方式", [](QXAttachmentsContentViewController& self, Button*) { self.openWithOtherInstalledApp(); });
    m_downloadFileButton = makeButton(1, "下载", step(&QXAttachmentsContentViewController::downloadFile));
    m_managerButton = makeButton(2, "下载管理", step(&QXAttachmentsContentViewController::showDownloadManager));
    m_deleteFileButton = makeButton(3, "删除", step(&QXAttachmentsContentViewController::deleteFile));
    view()->addSubview(bottom);
    refreshAttachmentUI();
}

// The menu lists just what applies, where the bottom bar greys a button out: the manager, then
// open and delete with a local copy, or download without one.
void QXAttachmentsContentViewController::rebuildMenu()
{
    // The entries are stored in the screen itself, so a strong pointer in them would keep the
    // screen alive through its own menu.
    auto weakSelf = qx::weakFrom(this);
    auto run = [weakSelf](std::function<void(QXAttachmentsContentViewController&)> work) {
        return qx::weakLambda(weakSelf, [work](QXAttachmentsContentViewController& self) {
            work(self);
        });
    };
    m_menuItems.clear();
    m_menuItems.push_back({ "下载管理", "icon_menu_download_manager", run([](auto& self) { self.showDownloadManager(nullptr); }) });
    if (m_fileHaveDownload) {
        m_menuItems.push_back({ "打开方式", "icon_menu_open", run([](auto& self) { self.openWithOtherInstalledApp(); }) });
        m_menuItems.push_back({ "删除", "icon_menu_delete", run([](auto& self) { self.deleteFile(nullptr); }) });
    } else
        m_menuItems.push_back({ "下载", "icon_menu_download", run([](auto& self) { self.downloadFile(nullptr); }) });
}

// To be called after each change of m_fileHaveDownload, or the bottom bar and the menu go on
// offering what no longer fits. Opening and deleting need a copy, downloading needs its absence,
// and the manager is open in both cases.
void QXAttachmentsContentViewController::refreshAttachmentUI()
{
    m_openFileButton->setEnabled(m_fileHaveDownload);
    m_downloadFileButton->setEnabled(!m_fileHaveDownload);
    m_managerButton->setEnabled(true);
    m_deleteFileButton->setEnabled(m_fileHaveDownload);
    rebuildMenu();
}

void QXAttachmentsContentViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // The first appearance follows viewDidLoad, which has just looked at the disk. On a later one,
    // such as the return from the download manager, the copy may have come or gone meanwhile.
    if (!m_appearedOnce) {
        m_appearedOnce = true;
        return;
    }
    bool present = (attachmentsModel() || fileModel()) && isFile(localCopyPath());
    // Only the controls follow the change; the page on show is not loaded again.
    if (present != m_fileHaveDownload) {
        m_fileHaveDownload = present;
        refreshAttachmentUI();
    }
}

void QXAttachmentsContentViewController::showMoreActionMenu(Button* sender)
{
    whileUntouchable(sender, [&] {
        // This return leaves just the lambda, so whileUntouchable still makes the button touchable
        // again.
        if (m_menuItems.empty() || !m_moreButton)
            return;
        Window* window = Window::keyWindow();
        if (!window)
            return;
        // Converted to window coordinates, as the menu is shown in the key window and not in the
        // bar.
        Rect frame = m_moreButton->convertRectTo(m_moreButton->bounds(), nullptr);
        // The anchor is a strip without width at the button's middle, 10 high and ending at its
        // lower edge: a button 50 by 44 at (325, 20) gives x 350 and y 54 to 64.
        qx::PopupMenu::showMenuInView(*window, Rect(frame.x() + frame.width() / 2, frame.y() + frame.height() - 10, 0, 10), m_menuItems);
    });
}

void QXAttachmentsContentViewController::downloadFile(Button* sender)
{
    whileUntouchable(sender, [&] {
        auto attachment = attachmentsModel();
        // A finished download whose copy was deleted has no attachment record to queue again; the
        // download manager is where it can be found.
        if (!attachment) {
            QXProgressHUD::alertWithTitle("温馨提示", "请从附件列表重新下载此文件");
            return;
        }
        auto weakSelf = qx::weakFrom(this);
        // Hands over two steps: one queues the attachment, the other opens the menu. Neither keeps
        // the screen alive. The attachment is held weakly too and arrives as null once released,
        // so it is checked together with the queue when the step runs.
        QXFirstDownloadHint::runDownload(
            qx::weakOrNull(attachment,
                [finished = qx::weakCallback(weakSelf, &QXAttachmentsContentViewController::downloadFinished)](const std::shared_ptr<QXAttachmentsModel>& attachment) {
                    auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
                    if (!attachment || !queue)
                        return;
                    queue->oneTaskWithModel(attachment, finished);
                }),
            qx::weakLambda(this, [](QXAttachmentsContentViewController& self) { self.showMoreActionMenu(nullptr); }));
    });
}

// Runs as the queue's callback and takes the copy as present without looking at the disk. The page
// stays as it is.
void QXAttachmentsContentViewController::downloadFinished()
{
    m_fileHaveDownload = true;
    refreshAttachmentUI();
}

void QXAttachmentsContentViewController::showDownloadManager(Button* sender)
{
    whileUntouchable(sender, [&] {
        qx::PopupMenu::dismissMenu();
        presentViewController(std::make_shared<QXDownloadManagerViewController>(), true);
    });
}

void QXAttachmentsContentViewController::deleteFile(Button* sender)
{
    whileUntouchable(sender, [&] {
        auto attachment = attachmentsModel();
        auto record = fileModel();
        std::string name = attachment ? QXAttachmentFileNames::shownName(*attachment) : record ? record->shownName() : std::string();
        auto alert = QXAlertView::initWithTitle("温馨提示", Value("您确定将\"" + name + "\"从本地磁盘中删除么？"), "取消", Value::array({ "确定" }));
        auto weakSelf = qx::weakFrom(this);
        alert->setClickedButtonAtIndexBlock(qx::weakOrNull(weakSelf, [](const std::shared_ptr<QXAttachmentsContentViewController>& self, int64_t index) {
            // Index 0 is the cancel button and 1 the single other one. The screen may have been
            // released while the alert was open.
            if (index != 1 || !self)
                return;
            auto queue = QXFilesDownloadManage::sharedFilesDownloadManage();
            if (queue) {
                // The records are read again at the time of the answer instead of being captured,
                // so the alert does not keep them alive.
                if (auto attachment = self->attachmentsModel())
                    queue->deleteFinishedFileWithAttachmentModel(*attachment);
                else if (auto record = self->fileModel())
                    queue->deleteFinishFile(record);
            }
            // A copy the finished list does not know (one the attachment cache keeps at the same
            // place) goes too: the user was told it is deleted.
            if (auto path = self->localCopyPath(); isFile(path))
                FileSystem::remove(*path);
            self->m_fileHaveDownload = false;
            self->refreshAttachmentUI();
            QXProgressHUD::hudCompleteWithTitle("删除成功！");
        }));
        alert->show();
    });
}

void QXAttachmentsContentViewController::openWithOtherInstalledApp()
{
    auto path = localCopyPath();
    // Looked up on the disk again, since the copy can have gone after the button was enabled.
    if (!isFile(path))
        return;
    auto preview = std::make_shared<FilePreviewController>(*path);
    preview->setTitle(title());
    presentViewController(preview, true);
}

// The common end of a failed redirect, a failed text download and an error of the web view: the
// progress is taken off before the alert comes up.
void QXAttachmentsContentViewController::loadFailed()
{
    if (auto bar = customNavigationBar(*this))
        bar->hideProgress();
    // The alert has no message; the HUD's alert needs one, so it is made here.
    QXAlertView::initWithTitle(failedText, Value(""), "确定", Value())->show();
}

// Ends the progress that loadWebView started for a server file. It also runs after a local copy
// has loaded, where this screen had started none.
void QXAttachmentsContentViewController::webViewDidFinishLoad(WebView&)
{
    if (auto bar = customNavigationBar(*this))
        bar->hideProgress();
}

void QXAttachmentsContentViewController::webView(WebView&, const WebError&)
{
    loadFailed();
}
