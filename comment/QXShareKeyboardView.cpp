/*
 * Lays out the share panel's five items once, from the width it is made with, and passes a tapped
 * item's number to the block. The block is looked up at the tap, so it may be set after the panel
 * is built.
 */
#include "comment/QXShareKeyboardView.h"

#include "comment/QXShareItemView.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

using namespace qx;

QXShareKeyboardView::QXShareKeyboardView(const Rect& frame)
    : View(frame)
{
    setBackgroundColor(Color::clearColor());
}

QXShareKeyboardView::~QXShareKeyboardView() = default;

std::shared_ptr<QXShareKeyboardView> QXShareKeyboardView::initWithFrame(const Rect& frame)
{
    auto view = std::make_shared<QXShareKeyboardView>(frame);
    view->build();
    return view;
}

void QXShareKeyboardView::build()
{
    static constexpr std::pair<const char*, const char*> items[] = {
        { "照片", "icon_chat_share_pic_album" },
        { "拍摄", "icon_chat_share_pic_camera" },
        { "打电话", "icon_chat_share_call" },
        { "发短信", "icon_chat_share_message" },
        { "发邮件", "icon_chat_share_email" },
    };
    // Four 60-point items take 240 points and the rest makes five equal gaps: a width of 320 gives
    // 16.
    double gap = (frame().width() - 240) / 5;
    for (int i = 0; i < 5; ++i) {
        // With that gap, item 4 wraps to the second row at x 16, y 115.
        auto item = QXShareItemView::create(Rect(gap + (gap + 60) * (i % 4), 15 + 100 * (i / 4), 60, 85));
        item->button()->setImage(ImageCatalog::named(items[i].second));
        item->button()->setTag(i);
        item->button()->addAction(ControlEventTouchUpInside, weakLambda(this, [i](QXShareKeyboardView& self, Control&) { self.shareSelectDone(i); }));
        item->titleLabel()->setText(items[i].first);
        addSubview(item);
        m_items.push_back(item);
    }
}

void QXShareKeyboardView::shareSelectDone(int tag)
{
    if (m_selectDoneBlock)
        m_selectDoneBlock(tag);
}
