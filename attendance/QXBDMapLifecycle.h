#pragma once

#include "platform/maps/BMKMapView.h"

// The Baidu kit draws a map view only between the screen's appearance and disappearance, so every
// Baidu screen passes both on to its map view. A screen derives from QXBDMapLifecycle<its base>
// and names its map view.
template <typename Base>
class QXBDMapLifecycle : public Base {
public:
    void viewWillAppear(bool animated) override
    {
        Base::viewWillAppear(animated);
        if (auto* map = lifecycleMapView())
            map->viewWillAppear();
    }

    void viewWillDisappear(bool animated) override
    {
        Base::viewWillDisappear(animated);
        if (auto* map = lifecycleMapView())
            map->viewWillDisappear();
    }

protected:
    // None while the map view has not been made yet.
    virtual BMKMapView* lifecycleMapView() const = 0;
};
