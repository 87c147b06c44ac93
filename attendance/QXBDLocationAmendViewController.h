#pragma once

#include "attendance/QXLocationAmendViewController.h"

// The location-amend screen on the Baidu map service.
class QXBDLocationAmendViewController : public QXLocationAmendViewController {
public:
    std::string className() const override { return "QXBDLocationAmendViewController"; }
};
