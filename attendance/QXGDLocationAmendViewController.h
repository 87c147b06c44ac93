#pragma once

#include "attendance/QXLocationAmendViewController.h"

// The location-amend screen on the AMap map service.
class QXGDLocationAmendViewController : public QXLocationAmendViewController {
public:
    std::string className() const override { return "QXGDLocationAmendViewController"; }
};
