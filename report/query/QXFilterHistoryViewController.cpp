/*
 * Puts a query history list on a screen of its own, below the bar. The screen passes its processor
 * to the render when the view loads, and the render calls back to close the screen and to announce
 * a finished query.
 */
#include "report/query/QXFilterHistoryViewController.h"

#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "report/query/QXFilterHistoryRender.h"

using namespace qx;

std::shared_ptr<QXFilterHistoryViewController> QXFilterHistoryViewController::create(std::weak_ptr<QXReportDataProcessor> processor)
{
    auto screen = std::make_shared<QXFilterHistoryViewController>();
    // The processor has to be set before the view loads: viewDidLoad copies it into the render,
    // and a later setDataProcessor does not reach that render.
    screen->setDataProcessor(std::move(processor));
    return screen;
}

QXFilterHistoryViewController::QXFilterHistoryViewController()
{
    // The screen needs no table of its own, and leaving it must not cancel the report's requests.
    setIsNeedTableView(*this, false);
    setIsNeedCancelAllRequest(*this, false);
}

QXFilterHistoryViewController::~QXFilterHistoryViewController() = default;

void QXFilterHistoryViewController::viewDidLoad()
{
    setIsNeedTableView(*this, false);
    setIsNeedCancelAllRequest(*this, false);
    ViewController::viewDidLoad();
    auto bar = ownBarWithTable(*this);
    if (bar) {
        auto close = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_close_filter", .contentEdgeInsets = EdgeInsets { 0, -5, 0, 5 } }, this, qx::weakLambda(this, [](QXFilterHistoryViewController& self, Control&) { self.dismissViewControllerAnimated(true); }));
        bar->setLeftButton(close);
    }

    m_dataRender = QXFilterHistoryRender::create();
    m_dataRender->setDataProcessor(m_dataProcessor);
    // The screen owns the render, so a strong capture here would make a cycle and keep both alive.
    m_dataRender->setCloseBlock(qx::weakLambda(this, [](QXFilterHistoryViewController& self, std::function<void()> completion) {
        self.dismissViewControllerAnimated(true, std::move(completion));
    }));
    m_dataRender->setFilterDoneBlock(qx::weakLambda(this, [](QXFilterHistoryViewController& self) {
        // The block is read when the call comes, so one set after the view has loaded still runs.
        if (self.m_filterDoneBlock)
            self.m_filterDoneBlock();
    }));
    Rect area = view()->bounds();
    // The list takes what the bar leaves: with a bar of 64 in a view of 667, it starts at 64 and
    // is 603 high.
    m_dataRender->setFrame(Rect(0, QXCustomNavigationBar::barHeight, area.size.width, area.size.height - QXCustomNavigationBar::barHeight));
    m_dataRender->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    view()->addSubview(m_dataRender);
    if (bar)
        view()->bringSubviewToFront(bar.get());
}

void QXFilterHistoryViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // The render is missing if setDataRender was given null.
    if (m_dataRender)
        m_dataRender->viewDidAppear();
}
