#pragma once

// A content view that its host tells when it is shown, hidden and when its data changed. Every
// operation is optional: a view answers only what it needs.
class QXViewLifecycle {
public:
    virtual ~QXViewLifecycle() = default;
    virtual void viewRefresh() { }
    virtual void viewDidAppear() { }
    virtual void viewDidDisappear() { }
};
