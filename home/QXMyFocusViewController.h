#pragma once

#include "platform/ui/ViewController.h"

#include <string>

// The followed items of the current position: the second tab's root.
class QXMyFocusViewController : public qx::ViewController {
public:
    QXMyFocusViewController();
    ~QXMyFocusViewController() override;

    std::string className() const override { return "QXMyFocusViewController"; }

    void viewDidLoad() override;
};
