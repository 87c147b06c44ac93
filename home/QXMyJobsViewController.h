#pragma once

#include "platform/ui/ViewController.h"

#include <string>

// The first page of the working application: the first tab's root.
class QXMyJobsViewController : public qx::ViewController {
public:
    QXMyJobsViewController();
    ~QXMyJobsViewController() override;

    std::string className() const override { return "QXMyJobsViewController"; }

    void viewDidLoad() override;
};
