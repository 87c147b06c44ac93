#pragma once

#include "platform/ui/ViewController.h"

#include <memory>
#include <string>
#include <vector>

namespace qx {

class Button;
class ImageView;
class Label;
class ScrollView;
class TextView;
class WebView;

// Shows a file inside the application: a picture, plain text, the pages of a PDF, or what the web
// engine shows (HTML pages); any other file says that it cannot be previewed. A bar at the top
// closes the preview and hands the file to another application (FileOpener).
class FilePreviewController : public ViewController {
public:
    enum class Kind {
        Image,
        Text,
        PDF,
        Web,
        Unsupported,
    };
    static constexpr double barHeight = 64;
    // The largest text shown; a longer file shows its beginning.
    static constexpr size_t maximumTextBytes = 1 << 20;
    // The most pages drawn; a longer document shows its first pages.
    static constexpr int maximumPages = 50;
    static constexpr const char* cannotPreviewText = "此文件无法预览";
    static constexpr const char* openElsewhereTitle = "用其他应用打开";

    explicit FilePreviewController(std::string path);
    ~FilePreviewController() override;

    std::string className() const override { return "FilePreviewController"; }

    void viewDidLoad() override;

    // The kind by the file's extension (letter case aside).
    static Kind kindForPath(const std::string& path);

    const std::string& path() const { return m_path; }
    // What the preview shows once loaded: the kind, or Unsupported when the file could not be read.
    Kind shownKind() const { return m_shownKind; }
    int pageCount() const { return static_cast<int>(m_pageViews.size()); }
    const std::vector<std::shared_ptr<ImageView>>& pageViews() const { return m_pageViews; }
    const std::shared_ptr<ImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<TextView>& textView() const { return m_textView; }
    const std::shared_ptr<WebView>& webView() const { return m_webView; }
    const std::shared_ptr<Label>& messageLabel() const { return m_messageLabel; }
    const std::shared_ptr<Button>& openElsewhereButton() const { return m_openElsewhereButton; }
    const std::shared_ptr<Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<Button>& doneButton() const { return m_doneButton; }

    void openInOtherApplication();

private:
    void buildBar();
    bool showImage(const Rect& area);
    bool showText(const Rect& area);
    bool showPDF(const Rect& area);
    bool showWeb(const Rect& area);
    void showCannotPreview(const Rect& area);

    std::string m_path;
    Kind m_shownKind { Kind::Unsupported };
    std::vector<std::shared_ptr<ImageView>> m_pageViews;
    std::shared_ptr<ScrollView> m_pagesView;
    std::shared_ptr<ImageView> m_imageView;
    std::shared_ptr<TextView> m_textView;
    std::shared_ptr<WebView> m_webView;
    std::shared_ptr<Label> m_messageLabel;
    std::shared_ptr<Button> m_openElsewhereButton;
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<Button> m_doneButton;
};

} // namespace qx
