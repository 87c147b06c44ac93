#pragma once

#include "platform/ui/ViewController.h"

#include <string>

// The personal page: the fourth tab's root.
class QXMeViewController : public qx::ViewController {
public:
    QXMeViewController();
    ~QXMeViewController() override;

    std::string className() const override { return "QXMeViewController"; }

    void viewDidLoad() override;
};
