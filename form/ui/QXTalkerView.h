#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <string>

// The one slide-up input panel that the form screens share, made on first use. While it is busy
// (its data source loading) it does not show itself.
class QXTalkerView : public qx::View {
public:
    static std::shared_ptr<QXTalkerView> sharedTalkerView();

    std::string className() const override { return "QXTalkerView"; }

    bool isBusy() const { return m_isBusy; }
    void setIsBusy(bool busy) { m_isBusy = busy; }

private:
    bool m_isBusy { false };
};
