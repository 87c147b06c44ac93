#pragma once

#include "platform/gfx/Image.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QXHeadScrollViewDataSource;
class QXHeadScrollViewDelegate;
namespace qx {
class Button;
class ScrollView;
}

enum QXHeadSelectedStyle : int64_t {
    QXHeadSelectedStyleUnderline = 0,
    QXHeadSelectedStyleBlock = 1,
    QXHeadSelectedStyleDot = 2,
};

// A strip of tabs over one page of content per tab in a horizontally paged area. Tapping a tab
// pages the content to it; swiping the content pages the tabs along, the selection mark sliding
// and stretching between tabs while the finger moves. The tabs are built once, when the view is
// first laid out or drawn; a new set of tabs needs a new view.
class QXHeadScrollView : public qx::View, public qx::ScrollViewDelegate {
public:
    static constexpr double defaultHeadHeight = 50;
    static constexpr double defaultTabWidth = 50;
    // Room before the first tab and after the last.
    static constexpr double rowMargin = 30;
    static constexpr double markDuration = 0.4;

    QXHeadScrollView();
    explicit QXHeadScrollView(const qx::Rect& frame);
    ~QXHeadScrollView() override;

    std::string className() const override { return "QXHeadScrollView"; }

    std::shared_ptr<QXHeadScrollViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<QXHeadScrollViewDataSource> dataSource) { m_dataSource = std::move(dataSource); }
    std::shared_ptr<QXHeadScrollViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<QXHeadScrollViewDelegate> delegate) { m_delegate = std::move(delegate); }

    int64_t selectedStyle() const { return m_selectedStyle; }
    // Re-selects the current tab and, unless a mark colour was set, colours the mark: red for the
    // underline, light grey otherwise.
    void setSelectedStyle(int64_t);
    std::optional<qx::Color> selectedMarkViewColor() const { return m_markColor; }
    void setSelectedMarkViewColor(const qx::Color&);
    bool showSeparatorLine() const { return m_showSeparatorLine; }
    void setShowSeparatorLine(bool show) { m_showSeparatorLine = show; }
    qx::EdgeInsets headInsets() const { return m_headInsets; }
    void setHeadInsets(const qx::EdgeInsets& insets) { m_headInsets = insets; }

    int64_t selectedIndex() const { return m_selectedIndex; }
    qx::Size visibleSize() const { return frame().size; }
    bool isFirstShow() const { return m_isFirstShow; }

    const std::shared_ptr<qx::View>& headView() const { return m_headView; }
    const std::shared_ptr<qx::View>& contentView() const { return m_contentView; }
    const std::shared_ptr<qx::ScrollView>& headScrollView() const { return m_headScrollView; }
    const std::shared_ptr<qx::ScrollView>& contentScrollView() const { return m_contentScrollView; }
    const std::shared_ptr<qx::View>& selectedMarkView() const { return m_selectedMarkView; }
    // Made on first display, when the line is wanted.
    const std::shared_ptr<qx::View>& separatorView() const { return m_separatorView; }

    void setHeadBckgroundColor(const qx::Color&);
    void setContentBackgroundColor(const qx::Color&);
    void setHeadBackgroundImage(const qx::Image&);
    void setContentBackgroundImage(const qx::Image&);
    void setHeadBackgroundView(std::shared_ptr<qx::View>);

    // Null for an index outside the tabs.
    std::shared_ptr<qx::View> tabCellViewAtIndex(int64_t) const;
    std::shared_ptr<qx::View> contentCellViewAtIndex(int64_t) const;
    std::shared_ptr<qx::Button> tabButtonAtIndex(int64_t) const;
    int64_t numberOfTabs() const { return static_cast<int64_t>(m_tabButtons.size()); }

    // Selects a tab as a tap on it does. Ignored before the first display, and for an index
    // outside the tabs (there is no tab to take, nor any when there are none).
    void didSelectedAtIndex(int64_t);

    void layoutSubviews() override;
    void draw(qx::GraphicsContext&, const qx::Rect&) override;

    void scrollViewWillBeginDragging(qx::ScrollView&) override;
    void scrollViewDidScroll(qx::ScrollView&) override;
    void scrollViewDidEndDecelerating(qx::ScrollView&) override;

private:
    void installSubviews();
    void buildTabs();
    void selectTab(int64_t);
    qx::Rect markFrameForButton(const qx::Rect& buttonFrame) const;
    void applyMarkColor();
    void putBehind(qx::View& holder, std::shared_ptr<qx::View>);

    std::weak_ptr<QXHeadScrollViewDataSource> m_dataSource;
    std::weak_ptr<QXHeadScrollViewDelegate> m_delegate;
    int64_t m_selectedStyle { QXHeadSelectedStyleUnderline };
    std::optional<qx::Color> m_markColor;
    bool m_showSeparatorLine { true };
    qx::EdgeInsets m_headInsets;
    int64_t m_selectedIndex { 0 };
    bool m_isFirstShow { true };
    bool m_loaded { false };
    bool m_dragging { false };
    double m_headHeight { defaultHeadHeight };
    double m_contentHeight { 0 };
    double m_lastOffset { 0 };

    std::shared_ptr<qx::View> m_headView;
    std::shared_ptr<qx::View> m_contentView;
    std::shared_ptr<qx::ScrollView> m_headScrollView;
    std::shared_ptr<qx::ScrollView> m_contentScrollView;
    std::shared_ptr<qx::View> m_selectedMarkView;
    std::shared_ptr<qx::View> m_separatorView;
    std::vector<std::shared_ptr<qx::Button>> m_tabButtons;
    std::vector<std::shared_ptr<qx::View>> m_tabViews;
    std::vector<std::shared_ptr<qx::View>> m_contentViews;
};
