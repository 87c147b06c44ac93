#pragma once

#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qx {
class Button;
class PageControl;
class ScrollView;
class TextView;
}

// The emoji panel that rises in place of the keyboard under the thread's input bar: pages of emoji
// that append to the text, dots for the pages, and "删除" and "发送" at the bottom. The grid is laid
// out once from the frame the panel is made with: 43 × 47-point cells in as many columns and rows
// as fit, centred in each page. "删除" takes the last emoji whole (both halves of a character outside
// the basic plane) or else the last character; both buttons are on only while there is text.
class QXEmojiKeyboardView : public qx::View, public qx::ScrollViewDelegate {
public:
    using SendAction = std::function<void(QXEmojiKeyboardView&)>;

    static constexpr double cellWidth = 43;
    static constexpr double cellHeight = 47;
    static constexpr double emojiFontSize = 29;
    static constexpr double unusedWidth = 18;
    static constexpr double unusedHeight = 55;

    // Made with its frame and the text view it writes into (held weakly).
    static std::shared_ptr<QXEmojiKeyboardView> initWithFrame(const qx::Rect&, const std::shared_ptr<qx::TextView>&);
    ~QXEmojiKeyboardView() override;

    std::string className() const override { return "QXEmojiKeyboardView"; }

    // What "发送" does; the screen's own send of the text.
    void addTargetWithSendAction(SendAction action) { m_action = std::move(action); }

    // The buttons follow the text each time the panel moves (it is shown and hidden by its frame).
    void setFrame(const qx::Rect&) override;

    void inputEmoji(qx::Button&);
    void deleteEmoji();
    void sendMessage();
    void changePage();
    void scrollViewDidScroll(qx::ScrollView&) override;

    // The text with its last emoji or last character removed, by the rule above.
    static std::string textByDeletingLast(const std::string& text, const std::vector<std::string>& emoji);

    const std::shared_ptr<qx::ScrollView>& scrollView() const { return m_scrollView; }
    const std::shared_ptr<qx::PageControl>& pageControl() const { return m_pageControl; }
    const std::shared_ptr<qx::Button>& deleteButton() const { return m_deleteButton; }
    const std::shared_ptr<qx::Button>& sendButton() const { return m_sendButton; }
    const std::vector<std::string>& allEmotions() const { return m_allEmotions; }
    long columnCount() const { return m_columnCount; }
    long lineCount() const { return m_lineCount; }
    long pageCount() const { return m_pageCount; }
    double horizontalMargins() const { return m_horizontalMargins; }
    double verticalMargins() const { return m_verticalMargins; }
    qx::Size visibleSize() const { return frame().size; }

    explicit QXEmojiKeyboardView(const qx::Rect&);

private:
    void countLayoutConfigs();
    void build();
    void updateButtons();

    std::shared_ptr<qx::ScrollView> m_scrollView;
    std::shared_ptr<qx::PageControl> m_pageControl;
    std::shared_ptr<qx::Button> m_deleteButton;
    std::shared_ptr<qx::Button> m_sendButton;
    std::vector<std::string> m_allEmotions;
    long m_columnCount { 0 };
    long m_lineCount { 0 };
    long m_pageCount { 0 };
    double m_horizontalMargins { 0 };
    double m_verticalMargins { 0 };
    std::weak_ptr<qx::TextView> m_textView;
    SendAction m_action;
};
