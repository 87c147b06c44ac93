#pragma once

#include "platform/ui/View.h"

// The own callout of a Baidu annotation view: it shows the custom view it was made with, at that
// view's size.
class BMKActionPaopaoView : public qx::View {
public:
    // initWithCustomView:
    explicit BMKActionPaopaoView(std::shared_ptr<qx::View> customView);
    std::string className() const override { return "BMKActionPaopaoView"; }

    std::shared_ptr<qx::View> customView() const { return m_customView; }
    void didMoveToSuperview() override;

private:
    std::shared_ptr<qx::View> m_customView;
};
