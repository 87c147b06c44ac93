#pragma once

#include "platform/ui/View.h"
#include "workflow/QXViewLifecycle.h"

#include <memory>
#include <string>

// A tab of the instance screen whose own view is not built yet: it names what the tab holds.
class QXWFTabPlaceholderView : public qx::View, public QXViewLifecycle {
public:
    static std::shared_ptr<QXWFTabPlaceholderView> create(const std::string& text);
    std::string className() const override { return "QXWFTabPlaceholderView"; }
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};
