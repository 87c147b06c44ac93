#pragma once

#include "platform/ui/ViewController.h"

#include <string>

// The server-defined main menu: the third tab's root.
class QXMainMenuViewController : public qx::ViewController {
public:
    QXMainMenuViewController();
    ~QXMainMenuViewController() override;

    std::string className() const override { return "QXMainMenuViewController"; }

    void viewDidLoad() override;
};
