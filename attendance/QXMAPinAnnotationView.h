#pragma once

#include "platform/maps/MAPinAnnotationView.h"

#include <memory>

class QXMAPinAnnotationView;

// Hears the taps of a callout pin.
class CallOutAnnotationViewDelegate {
public:
    virtual ~CallOutAnnotationViewDelegate() = default;
    virtual void didSelectAnnotationView(QXMAPinAnnotationView&) { }
};

// The AMap pin that carries a callout view of its own above it, centred 10 points right of the pin
// and 10 points above it, at the callout view's own size. The kit's callout is off.
class QXMAPinAnnotationView : public MAPinAnnotationView {
public:
    QXMAPinAnnotationView(std::shared_ptr<MAAnnotation>, std::string reuseIdentifier);
    std::string className() const override { return "QXMAPinAnnotationView"; }

    std::shared_ptr<qx::View> paopaoView() const { return m_paopaoView; }
    // Removes the previous callout view from the pin and puts this one in its place.
    void setPaopaoView(std::shared_ptr<qx::View>);

    std::shared_ptr<CallOutAnnotationViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CallOutAnnotationViewDelegate> delegate) { m_delegate = std::move(delegate); }
    void tapAction();

private:
    std::shared_ptr<qx::View> m_paopaoView;
    std::weak_ptr<CallOutAnnotationViewDelegate> m_delegate;
};
