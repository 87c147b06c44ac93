#include "platform/maps/BMKActionPaopaoView.h"

BMKActionPaopaoView::BMKActionPaopaoView(std::shared_ptr<qx::View> customView)
    : m_customView(std::move(customView))
{
    setOpaque(false);
    if (!m_customView)
        return;
    qx::Size size = m_customView->frame().size;
    setFrame({ 0, 0, size.width, size.height });
    m_customView->setFrame({ 0, 0, size.width, size.height });
}

void BMKActionPaopaoView::didMoveToSuperview()
{
    // A view cannot take subviews while it is being made, before anyone owns it; the custom view
    // joins once the callout is placed.
    if (m_customView && m_customView->superview().get() != this)
        addSubview(m_customView);
}
