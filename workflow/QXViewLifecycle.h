#pragma once

// What a view hosted in a tab of the instance screen hears of its screen: it does nothing until
// its first appearance, which loads it; later appearances only pass the call on.
class QXViewLifecycle {
public:
    virtual ~QXViewLifecycle() = default;
    virtual void viewDidAppear() { }
    virtual void viewDidDisappear() { }
    // The screen saved: the view shows what is stored now.
    virtual void viewRefresh() { }
};
