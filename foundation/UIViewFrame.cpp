/*
 * Reads and changes single parts of a view's frame. The getters compute their value from the
 * current frame, and the setters all pass a small change through one helper that reads the frame,
 * alters a copy and sets it back. Edge and middle setters move the origin and use the current
 * size, so a new size should be set before the view is aligned by them.
 */
#include "foundation/UIViewFrame.h"

#include "platform/ui/View.h"

namespace {

template <typename Change>
void changeFrame(qx::View& view, Change change)
{
    // The change works on a copy; the view learns of it through a single setFrame call, even when
    // both coordinates change.
    qx::Rect frame = view.frame();
    change(frame);
    view.setFrame(frame);
}

} // namespace

double x(const qx::View& view) { return view.frame().origin.x; }
void setX(qx::View& view, double value)
{
    changeFrame(view, [value](qx::Rect& frame) { frame.origin.x = value; });
}

double y(const qx::View& view) { return view.frame().origin.y; }
void setY(qx::View& view, double value)
{
    changeFrame(view, [value](qx::Rect& frame) { frame.origin.y = value; });
}

qx::Point origin(const qx::View& view) { return view.frame().origin; }
void setOrigin(qx::View& view, qx::Point value)
{
    changeFrame(view, [value](qx::Rect& frame) { frame.origin = value; });
}

double width(const qx::View& view) { return view.frame().size.width; }
void setWidth(qx::View& view, double value)
{
    changeFrame(view, [value](qx::Rect& frame) { frame.size.width = value; });
}

double height(const qx::View& view) { return view.frame().size.height; }
void setHeight(qx::View& view, double value)
{
    changeFrame(view, [value](qx::Rect& frame) { frame.size.height = value; });
}

qx::Size size(const qx::View& view) { return view.frame().size; }
void setSize(qx::View& view, qx::Size value)
{
    changeFrame(view, [value](qx::Rect& frame) { frame.size = value; });
}

double bottom(const qx::View& view) { return view.frame().origin.y + view.frame().size.height; }
void setBottom(qx::View& view, double value)
{
    // The height stays and the origin gives way: for a height of 40, a bottom of 100 puts y at 60.
    changeFrame(view, [value](qx::Rect& frame) { frame.origin.y = value - frame.size.height; });
}

double tail(const qx::View& view) { return view.frame().origin.x + view.frame().size.width; }
void setTail(qx::View& view, double value)
{
    // For a width of 30, a tail of 200 puts x at 170.
    changeFrame(view, [value](qx::Rect& frame) { frame.origin.x = value - frame.size.width; });
}

double middleX(const qx::View& view) { return view.frame().origin.x + view.frame().size.width / 2; }
void setMiddleX(qx::View& view, double value)
{
    // For a width of 50, a middle of 100 puts x at 75. An odd width gives a half point, which is
    // not rounded.
    changeFrame(view, [value](qx::Rect& frame) { frame.origin.x = value - frame.size.width / 2; });
}

double middleY(const qx::View& view) { return view.frame().origin.y + view.frame().size.height / 2; }
void setMiddleY(qx::View& view, double value)
{
    changeFrame(view, [value](qx::Rect& frame) { frame.origin.y = value - frame.size.height / 2; });
}
