#pragma once

#include "platform/ui/PopupMenu.h"
#include "platform/web/WebViewDelegate.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx {
class Button;
class WebView;
}
class QXAttachmentsModel;
class QXFileModel;

// Shows one document in a web view: an attachment of a field or article, from its local copy when
// the download queue has one and else straight from the server's redirect, or a finished download
// from its file. The more menu and the bottom bar open the file in the preview, download it, open
// the download manager, or delete the local copy (never the file on the server).
class QXAttachmentsContentViewController : public qx::ViewController, public qx::WebViewDelegate {
public:
    static constexpr double bottomBarHeight = 49;
    // The page and its scroll indicator begin this far down, below the navigation bar.
    static constexpr double navigationBarInset = 74;
    static constexpr const char* failedText = "文件打开失败";
    // The largest text file, local or from the server, whose bytes the page is handed with their
    // encoding; the page reads a larger one itself.
    static constexpr uint64_t largestTextHandedOver = 32 << 20;

    QXAttachmentsContentViewController();
    ~QXAttachmentsContentViewController() override;

    std::string className() const override { return "QXAttachmentsContentViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void setAttachmentsModel(const std::shared_ptr<QXAttachmentsModel>& model) { m_attachmentsModel = model; }
    std::shared_ptr<QXAttachmentsModel> attachmentsModel() const { return m_attachmentsModel.lock(); }
    void setFileModel(const std::shared_ptr<QXFileModel>& model) { m_fileModel = model; }
    std::shared_ptr<QXFileModel> fileModel() const { return m_fileModel.lock(); }

    void loadWebView();
    void createUI();
    void refreshAttachmentUI();
    void showMoreActionMenu(qx::Button*);
    void downloadFile(qx::Button*);
    void downloadFinished();
    void showDownloadManager(qx::Button*);
    void deleteFile(qx::Button*);
    void openWithOtherInstalledApp();

    void webViewDidFinishLoad(qx::WebView&) override;
    void webView(qx::WebView&, const qx::WebError& didFailLoadWithError) override;
    using qx::WebViewDelegate::webView;

    // The address a redirect names, as the web view loads it: on the object-storage domain the
    // spaces and plus signs of the file name are escaped; an address on the server without scheme
    // and host gets the server's.
    static std::string pageAddress(const std::string& location);
    // The local copy: the attachment record's, else the download record's; none without either.
    std::optional<std::string> localCopyPath() const;

    bool fileHaveDownload() const { return m_fileHaveDownload; }
    const std::vector<qx::PopupMenuItem>& menuItems() const { return m_menuItems; }
    const std::shared_ptr<qx::WebView>& webView() const { return m_webView; }
    const std::shared_ptr<qx::Button>& openFileButton() const { return m_openFileButton; }
    const std::shared_ptr<qx::Button>& downloadFileButton() const { return m_downloadFileButton; }
    const std::shared_ptr<qx::Button>& managerButton() const { return m_managerButton; }
    const std::shared_ptr<qx::Button>& deleteFileButton() const { return m_deleteFileButton; }
    const std::shared_ptr<qx::Button>& moreButton() const { return m_moreButton; }

private:
    // Loads the file's local copy; a plain text file is handed over with its encoding.
    void loadLocalCopy(const std::string& path);
    // Loads a plain text file from the server's address, handed over with the encoding its bytes
    // are in, which is not always the one the answer names.
    void loadServerText(const std::string& address);
    void loadFailed();
    void rebuildMenu();
    bool m_fileHaveDownload { false };
    bool m_appearedOnce { false };
    std::weak_ptr<QXAttachmentsModel> m_attachmentsModel;
    std::weak_ptr<QXFileModel> m_fileModel;
    std::vector<qx::PopupMenuItem> m_menuItems;
    std::shared_ptr<qx::WebView> m_webView;
    std::shared_ptr<qx::Button> m_openFileButton;
    std::shared_ptr<qx::Button> m_downloadFileButton;
    std::shared_ptr<qx::Button> m_managerButton;
    std::shared_ptr<qx::Button> m_deleteFileButton;
    std::shared_ptr<qx::Button> m_moreButton;
};
