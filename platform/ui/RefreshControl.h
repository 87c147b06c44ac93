#pragma once

#include "platform/ui/Control.h"

#include <memory>
#include <string>

namespace qx {

class Label;
class ScrollView;

// Pull to refresh: at the top of a scroll view (pull down) or below its content (pull up). A drag
// that pulls further than the control's height arms it; letting go then starts refreshing, which
// keeps the control in view and sends value-changed. endRefreshing puts the content back.
class RefreshControl : public Control {
public:
    enum class Position { Top, Bottom };
    enum class RefreshState { Idle, Pulling, Refreshing };

    explicit RefreshControl(Position = Position::Top);
    ~RefreshControl() override;

    std::string className() const override { return "RefreshControl"; }

    static constexpr double topHeight = 54;
    static constexpr double bottomHeight = 44;

    Position position() const { return m_position; }
    double height() const { return m_position == Position::Top ? topHeight : bottomHeight; }
    RefreshState refreshState() const { return m_state; }
    bool isRefreshing() const { return m_state == RefreshState::Refreshing; }

    // Shows the control refreshing, as a pull does, without sending value-changed.
    void beginRefreshing();
    void endRefreshing();

    // The texts shown while idle, armed and refreshing.
    void setTitle(RefreshState, std::string);
    std::string title(RefreshState) const;
    std::shared_ptr<Label> titleLabel();

    // Called by the scroll view that holds the control.
    void attach(ScrollView*);
    void scrollViewDidScroll();
    void scrollViewDidEndDragging();
    void layoutInScrollView();

private:
    void setRefreshState(RefreshState);
    void startRefreshing(bool notify);
    bool isPulledFarEnough() const;

    Position m_position;
    RefreshState m_state { RefreshState::Idle };
    ScrollView* m_scrollView { nullptr };
    std::string m_titles[3];
    std::shared_ptr<Label> m_label;
    double m_insetAdded { 0 };
};

} // namespace qx
