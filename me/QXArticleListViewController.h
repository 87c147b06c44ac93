#pragma once

#include "platform/ui/ViewController.h"

#include <string>

// The news and announcement list. Its opener sets the title and the fields below before showing it.
class QXArticleListViewController : public qx::ViewController {
public:
    std::string className() const override { return "QXArticleListViewController"; }

    void viewDidLoad() override;
};
