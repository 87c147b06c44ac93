/*
 * Shows a caller's view above a map pin in place of the kit's callout and passes taps on to a
 * weakly held delegate.
 */
#include "attendance/QXMAPinAnnotationView.h"

using namespace qx;

QXMAPinAnnotationView::QXMAPinAnnotationView(std::shared_ptr<MAAnnotation> annotation, std::string reuseIdentifier)
    : MAPinAnnotationView(std::move(annotation), std::move(reuseIdentifier))
{
    setBackgroundColor(Color::clearColor());
    setCanShowCallout(false);
}

void QXMAPinAnnotationView::setPaopaoView(std::shared_ptr<View> paopaoView)
{
    if (m_paopaoView)
        m_paopaoView->removeFromSuperview();
    m_paopaoView = std::move(paopaoView);
    if (!m_paopaoView)
        return;
    Size size = m_paopaoView->frame().size;
    // The callout's bottom edge lands 10 points above the pin's origin: a 200 by 60 view gets the
    // origin -90, -70.
    m_paopaoView->setFrame(Rect(-size.width / 2 + 10, -10 - size.height, size.width, size.height));
    addSubview(m_paopaoView);
}

void QXMAPinAnnotationView::tapAction()
{
    if (auto delegate = m_delegate.lock())
        delegate->didSelectAnnotationView(*this);
}
