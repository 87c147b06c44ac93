/*
 * Builds Baidu annotation views on the shared annotation view and takes the paopao view down on
 * deselection.
 */
#include "platform/maps/BMKAnnotationView.h"

BMKAnnotationView::BMKAnnotationView(std::shared_ptr<BMKAnnotation> annotation, std::string reuseIdentifier)
    : BMKAnnotationView(std::move(annotation), std::move(reuseIdentifier), Style::Plain)
{
}

BMKAnnotationView::BMKAnnotationView(std::shared_ptr<BMKAnnotation> annotation, std::string reuseIdentifier, Style style)
    : qx::MapAnnotationView(std::move(annotation), std::move(reuseIdentifier), style)
{
}

void BMKAnnotationView::setSelected(bool selected, bool animated)
{
    qx::MapAnnotationView::setSelected(selected, animated);
    // Runs after the base class has handled the change; the superview check skips a callout that
    // is not on screen.
    if (!selected && m_paopaoView && m_paopaoView->superview())
        m_paopaoView->removeFromSuperview();
}
