#pragma once

#include "platform/ui/Control.h"

namespace qx {

// A row of dots, one per page, the current one lit. A tap right of the middle goes a page on, left
// of it a page back, and sends value-changed.
class PageControl : public Control {
public:
    explicit PageControl(const Rect& frame = {});
    std::string className() const override { return "PageControl"; }

    long numberOfPages() const { return m_pages; }
    void setNumberOfPages(long);
    long currentPage() const { return m_current; }
    void setCurrentPage(long);
    bool hidesForSinglePage() const { return m_hidesForSinglePage; }
    void setHidesForSinglePage(bool hides) { m_hidesForSinglePage = hides; }
    Color pageIndicatorTintColor() const { return m_pageColor; }
    void setPageIndicatorTintColor(const Color& color) { m_pageColor = color; }
    Color currentPageIndicatorTintColor() const { return m_currentColor; }
    void setCurrentPageIndicatorTintColor(const Color& color) { m_currentColor = color; }

    static Size sizeForNumberOfPages(long pages);
    Size sizeThatFits(const Size&) const override { return sizeForNumberOfPages(m_pages); }
    void draw(GraphicsContext&, const Rect&) override;
    Rect paintExtent() const override;

protected:
    void endTracking(const Touch*) override;

private:
    long m_pages { 0 };
    long m_current { 0 };
    bool m_hidesForSinglePage { false };
    Color m_pageColor { Color::fromWhite(1, 0.2) };
    Color m_currentColor { Color::whiteColor() };
};

} // namespace qx
