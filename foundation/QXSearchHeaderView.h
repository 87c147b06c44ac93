#pragma once

#include "platform/base/Subscription.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>

namespace qx {
class Button;
class TapGestureRecognizer;
class TextField;
class ViewController;
} // namespace qx

// The search strip that heads a list's table: a 44-point header of the screen's width holding a
// grey strip, and in the strip the title search field (6 points from its left and bottom edges,
// the width less 78, 32 high, emptied when editing begins) and a 70 × 44 button in its bottom
// right corner, whose title says what a tap does and whose tag keeps that role for the list.
// Field and button keep their corners when the strip grows: in search mode a list lifts the strip
// out of the header onto its screen, where it grows to the 64 points of the bar, and lowers it
// back afterwards.
class QXSearchHeaderView : public qx::View {
public:
    static constexpr double height = 44;
    static constexpr double buttonWidth = 70;

    static std::shared_ptr<QXSearchHeaderView> create(double width, const std::string& placeholder);
    // Made through create, which puts the strip into the header once the header is shared.
    QXSearchHeaderView(double width, const std::string& placeholder);
    ~QXSearchHeaderView() override;

    std::string className() const override { return "QXSearchHeaderView"; }

    const std::shared_ptr<qx::View>& searchContentView() const { return m_searchContentView; }
    const std::shared_ptr<qx::TextField>& searchBar() const { return m_searchBar; }
    const std::shared_ptr<qx::Button>& searchButton() const { return m_searchButton; }

    void setSearchButton(const std::string& title, int tag);

    // Search mode lays a blurred cover over the screen's view, under the strip; a tap on it calls
    // `tapped` (the list ends its search). removeCover takes cover and tap away; cover() is null
    // when none is laid.
    void coverScreen(qx::View& screenView, std::function<void()> tapped);
    void removeCover();
    const std::shared_ptr<qx::View>& cover() const { return m_cover; }

    // Search mode: the strip leaves the header for the top of the screen's view and slides in the
    // duration from just under the bar (y 64, 44 high) to the bar's place (y 0, 64 high).
    void liftSearchContentView(qx::View& screenView, double duration);
    // The strip slides back under the bar; the completion runs when it is there, to take the
    // strip off the screen and, unless something covers the header, put it back.
    void lowerSearchContentView(double duration, std::function<void()> completion);
    // The strip back in the header at the header's size.
    void putBackSearchContentView();

    // Search mode on the list screen that shows the header: the cover laid (a tap on it calls
    // `tapped`), the strip lifted to the bar's place, the screen's own bar hidden and its swipe
    // back held. False, doing nothing, when the screen is in search mode already.
    bool beginSearchMode(qx::ViewController& screen, double duration, std::function<void()> tapped);
    // Leaves search mode: the field lets go of the keyboard, the screen's bar comes back and its
    // swipe back is allowed, the strip slides down and, once there, the cover goes and the strip
    // returns to the header, unless `headerCovered` answers that something lies over the header
    // then (the strip comes back when that ends).
    void endSearchMode(qx::ViewController& screen, double duration, std::function<bool()> headerCovered = nullptr);
    // Calls `changed` on every change of the search field's text while the subscription lasts.
    [[nodiscard]] qx::Subscription observeSearchText(std::function<void()> changed);

private:
    std::shared_ptr<qx::View> m_searchContentView;
    std::shared_ptr<qx::TextField> m_searchBar;
    std::shared_ptr<qx::Button> m_searchButton;
    std::shared_ptr<qx::View> m_cover;
    std::shared_ptr<qx::TapGestureRecognizer> m_coverTap;
};
