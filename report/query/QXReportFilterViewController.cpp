/*
 * Shows a sheet with two tabs, one for editing the query and one for its history, in a scroll view
 * with a tab strip. The sheet is the strip's data source and delegate: it supplies the tab labels
 * and builds each page when asked. Both pages get the same processor and the same two callbacks,
 * so either can close the sheet and announce a finished query.
 */
#include "report/query/QXReportFilterViewController.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXHeadScrollView.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "report/query/QXFilterHistoryRender.h"
#include "report/query/QXFilterRender.h"

using namespace qx;

std::shared_ptr<QXReportFilterViewController> QXReportFilterViewController::create(std::weak_ptr<QXReportDataProcessor> processor)
{
    auto sheet = std::make_shared<QXReportFilterViewController>();
    // Has to be set before the strip asks for its pages, as each page copies the pointer when it
    // is built.
    sheet->setDataProcessor(std::move(processor));
    return sheet;
}

QXReportFilterViewController::QXReportFilterViewController()
{
    // Closing the sheet must not cancel the query it has just started for the report.
    setIsNeedCancelAllRequest(*this, false);
    setIsNeedTableView(*this, false);
    setTitle("查询");
}

QXReportFilterViewController::~QXReportFilterViewController() = default;

void QXReportFilterViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    auto bar = ownBarWithTable(*this);
    if (bar) {
        auto close = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_close_filter", .contentEdgeInsets = EdgeInsets { 0, -5, 0, 5 } }, this, qx::weakLambda(this, [](QXReportFilterViewController& self, Control&) { self.dismissViewControllerAnimated(true); }));
        bar->setLeftButton(close);
    }
    Rect area = view()->bounds();
    auto strip = headScrollView();
    strip->setFrame(Rect(0, QXCustomNavigationBar::barHeight, area.size.width, area.size.height - QXCustomNavigationBar::barHeight));
    strip->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    view()->addSubview(strip);
    if (bar)
        view()->bringSubviewToFront(bar.get());
}

std::shared_ptr<QXHeadScrollView> QXReportFilterViewController::headScrollView()
{
    if (!m_headScrollView) {
        // Made on first use and not in the constructor, because sharedFrom needs a sheet that a
        // shared pointer already owns.
        auto self = qx::sharedFrom(this);
        m_headScrollView = std::make_shared<QXHeadScrollView>();
        m_headScrollView->setSelectedMarkViewColor(QXColorMaker::green7DB488WithAlpha(1));
        m_headScrollView->setHeadBckgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1));
        m_headScrollView->setDataSource(std::static_pointer_cast<QXHeadScrollViewDataSource>(self));
        m_headScrollView->setDelegate(std::static_pointer_cast<QXHeadScrollViewDelegate>(self));
    }
    return m_headScrollView;
}

std::shared_ptr<QXFilterRender> QXReportFilterViewController::filterRender() const
{
    // Null until the strip has asked for this page, and again once the page has been released.
    return m_filterRender.lock();
}

std::shared_ptr<QXFilterHistoryRender> QXReportFilterViewController::historyRender() const
{
    return m_historyRender.lock();
}

std::optional<double> QXReportFilterViewController::headScrollViewWidthForHeadCellAtIndex(QXHeadScrollView&, int64_t)
{
    // The same width for any index, so two tabs fill the screen: 187.5 points each at 375.
    return Screen::mainScreen().size().width / 2;
}

std::shared_ptr<View> QXReportFilterViewController::headScrollViewHeadCellViewForHeadAtIndex(QXHeadScrollView&, int64_t index)
{
    double width = Screen::mainScreen().size().width;
    auto label = std::make_shared<Label>(Rect(0, 0, width / 2, tabHeight));
    label->setBackgroundColor(Color::clearColor());
    label->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    label->setTextAlignment(TextAlignment::Center);
    // The larger font needs more than 380 points: a width of 375 gets 14 and 390 gets 16.
    label->setFont(Font::systemFontOfSize(width > 380 ? 16 : 14));
    label->setText(index == 0 ? "编辑查询" : "查询历史");
    return label;
}

std::shared_ptr<View> QXReportFilterViewController::headScrollViewContentCellViewForContentAtIndex(QXHeadScrollView&, int64_t index)
{
    // Captured weakly because the sheet owns the strip that shows these pages; a strong capture
    // could keep the sheet alive after it closes.
    auto close = qx::weakLambda(this, [](QXReportFilterViewController& self, std::function<void()> completion) {
        self.dismissViewControllerAnimated(true, std::move(completion));
    });
    auto done = qx::weakLambda(this, [](QXReportFilterViewController& self) {
        // Read at the time of the call, so the block may be set after the pages are built.
        if (self.m_filterDoneBlock)
            self.m_filterDoneBlock();
    });
    if (index == 0) {
        auto panel = QXFilterRender::create();
        panel->setDataProcessor(m_dataProcessor);
        panel->setCloseBlock(close);
        panel->setFilterDoneBlock(done);
        // The sheet keeps just a weak pointer, so the page lives only as long as the caller holds
        // the returned one.
        m_filterRender = panel;
        return panel;
    }
    // Any index other than 0 gets the history page.
    auto history = QXFilterHistoryRender::create();
    history->setDataProcessor(m_dataProcessor);
    history->setCloseBlock(close);
    history->setFilterDoneBlock(done);
    m_historyRender = history;
    return history;
}

void QXReportFilterViewController::headScrollView(QXHeadScrollView&, int64_t index)
{
    // Overload of the getter above, called with a tab's index. Only the history page needs to know
    // that it has come into view; the lock covers the case where it has not been built yet.
    if (index != 1)
        return;
    if (auto history = m_historyRender.lock())
        history->viewDidAppear();
}
