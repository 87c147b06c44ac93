#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <vector>

class QXShareItemView;

// The share ("more") panel under the thread's input bar: five items, four to a row, that report
// the tapped item's number (0 album, 1 camera, 2 call, 3 text message, 4 e-mail) through the block.
class QXShareKeyboardView : public qx::View {
public:
    enum class Item : int {
        Album = 0,
        Camera = 1,
        Call = 2,
        TextMessage = 3,
        Mail = 4,
    };
    using SelectDoneBlock = std::function<void(int tag)>;

    static std::shared_ptr<QXShareKeyboardView> initWithFrame(const qx::Rect&);
    explicit QXShareKeyboardView(const qx::Rect&);
    ~QXShareKeyboardView() override;

    std::string className() const override { return "QXShareKeyboardView"; }

    void setSelectDoneBlock(SelectDoneBlock block) { m_selectDoneBlock = std::move(block); }
    void shareSelectDone(int tag);

    const std::vector<std::shared_ptr<QXShareItemView>>& items() const { return m_items; }

private:
    void build();

    SelectDoneBlock m_selectDoneBlock;
    std::vector<std::shared_ptr<QXShareItemView>> m_items;
};
