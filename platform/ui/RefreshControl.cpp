/*
 * Runs the cycle of idle, pulling and refreshing for a control at the top or bottom of a scroll
 * view. The scroll view attaches itself and reports scrolling and the end of a drag;
 * scrollViewDidScroll arms or disarms the control, and scrollViewDidEndDragging starts refreshing
 * if it is armed. Refreshing widens the scroll view's inset by the control's height, and
 * endRefreshing takes the same amount away. The state picks the label's text from m_titles.
 */
#include "platform/ui/RefreshControl.h"

#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace qx {

RefreshControl::RefreshControl(Position position)
    : m_position(position)
{
    if (position == Position::Top) {
        m_titles[0] = "下拉刷新";
        m_titles[1] = "松开立即刷新";
        m_titles[2] = "正在刷新...";
    } else {
        m_titles[0] = "上拉加载更多";
        m_titles[1] = "松开立即加载";
        m_titles[2] = "正在加载...";
    }
    setAutoresizingMask(AutoresizingFlexibleWidth);
}

RefreshControl::~RefreshControl() = default;

// The label is made on first use with the current state's title, so titles set earlier are not
// lost.
std::shared_ptr<Label> RefreshControl::titleLabel()
{
    if (!m_label) {
        m_label = std::make_shared<Label>();
        m_label->setFont(Font::systemFontOfSize(13));
        m_label->setTextColor(Color::fromWhite(0.45));
        m_label->setTextAlignment(TextAlignment::Center);
        m_label->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        m_label->setFrame(bounds());
        m_label->setText(title(m_state));
        addSubview(m_label);
    }
    return m_label;
}

void RefreshControl::setTitle(RefreshState state, std::string text)
{
    m_titles[static_cast<int>(state)] = std::move(text);
    if (m_label)
        m_label->setText(title(m_state));
}

std::string RefreshControl::title(RefreshState state) const
{
    return m_titles[static_cast<int>(state)];
}

void RefreshControl::setRefreshState(RefreshState state)
{
    m_state = state;
    titleLabel()->setText(title(state));
}

void RefreshControl::attach(ScrollView* scrollView)
{
    // A plain pointer that does not own the scroll view. With null, layout and refreshing do
    // nothing.
    m_scrollView = scrollView;
    titleLabel();
    layoutInScrollView();
}

void RefreshControl::layoutInScrollView()
{
    if (!m_scrollView)
        return;
    double width = m_scrollView->bounds().width();
    if (m_position == Position::Top) {
        setFrame({ 0, -height(), width, height() });
    } else {
        // Below the content, or below the visible area when the content is shorter.
        EdgeInsets inset = m_scrollView->contentInset();
        // While refreshing, the bottom inset already includes the control's height, so that part
        // is added back. In a view 568 high with no other insets, 568 - 44 + 44 keeps the control
        // at 568 instead of moving it up.
        double visible = m_scrollView->bounds().height() - inset.top - inset.bottom + m_insetAdded;
        double y = std::max(m_scrollView->contentSize().height, visible);
        setFrame({ 0, y, width, height() });
    }
}

// Needs m_scrollView, which the caller has checked. At the top, with an inset of 64, the offset
// must pass -118. At the bottom, with content 1000 high and no insets, the visible lower edge must
// pass 1044.
bool RefreshControl::isPulledFarEnough() const
{
    Point offset = m_scrollView->contentOffset();
    EdgeInsets inset = m_scrollView->contentInset();
    if (m_position == Position::Top)
        return offset.y < -inset.top - height();
    double bottom = offset.y + m_scrollView->bounds().height();
    double contentBottom = std::max(m_scrollView->contentSize().height, m_scrollView->bounds().height() - inset.top) + inset.bottom;
    return bottom > contentBottom + height();
}

void RefreshControl::scrollViewDidScroll()
{
    // Only a drag arms or disarms the control, so scrolling that goes on after the finger lifts
    // leaves the state alone.
    if (!m_scrollView || isRefreshing() || !m_scrollView->isDragging())
        return;
    setRefreshState(isPulledFarEnough() ? RefreshState::Pulling : RefreshState::Idle);
}

void RefreshControl::scrollViewDidEndDragging()
{
    if (!m_scrollView || m_state != RefreshState::Pulling)
        return;
    startRefreshing(true);
}

void RefreshControl::beginRefreshing()
{
    startRefreshing(false);
}

void RefreshControl::startRefreshing(bool notify)
{
    if (isRefreshing() || !m_scrollView)
        return;
    auto protect = shared_from_this();
    setRefreshState(RefreshState::Refreshing);
    EdgeInsets inset = m_scrollView->contentInset();
    // Remembered so that endRefreshing removes exactly what was added, even if the inset was
    // changed in between.
    m_insetAdded = height();
    if (m_position == Position::Top) {
        inset.top += m_insetAdded;
        m_scrollView->setContentInset(inset);
        // During a drag the finger decides the offset. Otherwise the content moves so that the
        // control shows: an inset of 64 becomes 118 and the offset -118.
        if (!m_scrollView->isDragging())
            m_scrollView->setContentOffset({ m_scrollView->contentOffset().x, -inset.top }, true);
    } else {
        inset.bottom += m_insetAdded;
        m_scrollView->setContentInset(inset);
    }
    // Sent last, when state and inset are complete, so a handler may call endRefreshing straight
    // away.
    if (notify)
        sendActionsForControlEvents(ControlEventValueChanged);
}

void RefreshControl::endRefreshing()
{
    if (!isRefreshing())
        return;
    setRefreshState(RefreshState::Idle);
    if (!m_scrollView)
        return;
    EdgeInsets inset = m_scrollView->contentInset();
    if (m_position == Position::Top)
        inset.top -= m_insetAdded;
    else
        inset.bottom -= m_insetAdded;
    m_insetAdded = 0;
    m_scrollView->setContentInset(inset);
    Point offset = m_scrollView->contentOffset();
    // Read after the inset is restored. The content moves only if it now lies beyond a limit, so a
    // user who has scrolled elsewhere stays there.
    Point limit = m_scrollView->minimumContentOffset();
    Point maximum = m_scrollView->maximumContentOffset();
    if (offset.y < limit.y)
        m_scrollView->setContentOffset({ offset.x, limit.y }, true);
    else if (offset.y > maximum.y)
        m_scrollView->setContentOffset({ offset.x, maximum.y }, true);
    layoutInScrollView();
}

} // namespace qx
