/*
 * Builds the cell of one report row and turns its taps into delegate calls or new screens.
 * refreshUIWithModel creates the views on first use, keeps the row weakly and derives titles,
 * pictures and frames from it. The bar's buttons report to the cell's delegate, while taps on the
 * content come back through the content view's delegate methods and open a form, workflow, report
 * or image browser from the current screen. The order of the bar's subviews matters: the separator
 * line comes first and the buttons follow, and layoutActionButtons relies on that.
 */
#include "report/QXReportTableViewCell.h"

#include "attachments/QXAttachmentsModel.h"
#include "attachments/QXImageBrowseViewController.h"
#include "foundation/QXBaseModel.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXScreenRegistry.h"
#include "net/QXRoleActionModel.h"
#include "net/QXSessionState.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "report/QXReportDataViewController.h"
#include "report/ReportCurrentScreen.h"
#include "report/model/QXReportFieldModel.h"
#include "report/model/QXReportLineModel.h"
#include "report/model/ReportDataLinkTarget.h"
#include "report/model/ReportText.h"

using namespace qx;

namespace {

double screenWidth()
{
    return Screen::mainScreen().size().width;
}

// Only strings come through; a value of any other type reads as empty text.
std::string cellText(const Value& value)
{
    return value.isString() ? value.stringValue() : std::string();
}

// The first present value of the keys: the server names a record's ids in more than one way.
Value firstPresent(const Value& record, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        Value value = record.get(key);
        if (ReportText::isPresent(value))
            return value;
    }
    return Value();
}

void openForm(ViewController& from, const Value& record)
{
    // The "U" entry of the record's own rights decides whether the form opens for editing.
    Value rights = record.get("roleAction");
    bool editable = rights.get("U").boolValue();
    QXScreenRegistry::openFormInstance(from, record.get("title"), record.get("tplId"), record.get("instanceId"), editable);
}

void openWorkflow(ViewController& from, const Value& record)
{
    // The order of the keys is the order of preference: a record with both "Id" and "instanceId"
    // opens by "Id", and one that lacks "WFTplName" is titled by "title".
    Value title = firstPresent(record, { "WFTplName", "title" });
    Value tplId = firstPresent(record, { "WFTplId", "tplId" });
    Value instanceId = firstPresent(record, { "Id", "instanceId" });
    QXScreenRegistry::openWorkflowInstance(from, title, tplId, instanceId, record);
}

} // namespace

QXReportTableViewCell::QXReportTableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier))
{
    setBackgroundColor(Color::clearColor());
    setSelectionStyle(TableViewCellSelectionStyle::None);
    setClipsToBounds(true);
}

QXReportTableViewCell::~QXReportTableViewCell() = default;

// Setting the content view's delegate takes a shared pointer to this cell, which does not exist
// yet while the constructor runs, so the views are put together on the first refresh. The flag
// keeps later refreshes of a reused cell from adding them again.
void QXReportTableViewCell::buildOnce()
{
    if (m_built)
        return;
    m_built = true;
    contentView()->addSubview(reportContentView());
    contentView()->addSubview(actionContentView());
    reportContentView()->setDelegate(qx::sharedFrom(this));
}

std::shared_ptr<QXReportCellContentView> QXReportTableViewCell::reportContentView()
{
    if (!m_reportContentView)
        m_reportContentView = QXReportCellContentView::create();
    return m_reportContentView;
}

std::shared_ptr<View> QXReportTableViewCell::actionContentView()
{
    if (!m_actionContentView) {
        m_actionContentView = std::make_shared<View>();
        m_actionContentView->setBackgroundColor(QXColorMaker::greenF7F7F7WithAlpha(1));
        m_actionContentView->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(0.5));
        m_actionContentView->setBorderWidth(0.5);
        m_actionContentView->setShadowColor(Color::blackColor());
        m_actionContentView->setShadowOffset(Size(0, 2));
        m_actionContentView->setShadowOpacity(0.1);
        m_actionContentView->setShadowRadius(2);
        // Sits at the bottom edge of the 40-point bar, from 39.5 to 40. It must be added before
        // any button, because the layout skips index 0 as the line.
        auto line = std::make_shared<View>(Rect(0.5, 39.5, screenWidth(), 0.5));
        line->setBackgroundColor(Color(0, 0, 0, 0.2));
        m_actionContentView->addSubview(line);
        m_actionContentView->addSubview(freezeButton());
    }
    return m_actionContentView;
}

namespace {

std::shared_ptr<Button> barButton(std::function<void(Button&)> action)
{
    auto button = std::make_shared<Button>();
    button->setBackgroundColor(Color::clearColor());
    button->titleLabel()->setFont(Font::systemFontOfSize(14));
    button->setTitleColor(QXColorMaker::gray171717WithAlpha(1));
    // The cast holds because the action is registered on this very button, so the sender is always
    // a Button.
    button->addAction(ControlEventTouchUpInside, [action = std::move(action)](Control& sender) { action(static_cast<Button&>(sender)); });
    return button;
}

} // namespace

std::shared_ptr<Button> QXReportTableViewCell::freezeButton()
{
    if (!m_freezeButton) {
        // Captures the plain pointer: the cell owns the button, and a shared pointer in its
        // handler would keep the cell alive through its own button.
        m_freezeButton = barButton([this](Button& sender) { onFrozenChange(sender); });
    }
    return m_freezeButton;
}

std::shared_ptr<Button> QXReportTableViewCell::pickDataButton()
{
    if (!m_pickDataButton)
        m_pickDataButton = barButton([this](Button& sender) { onPickDataButtonClicked(sender); });
    return m_pickDataButton;
}

void QXReportTableViewCell::refreshUIWithModel(const std::shared_ptr<QXReportLineModel>& row)
{
    buildOnce();
    // Stored before the null check, so that after a refresh without a row the taps no longer reach
    // the previous one. The reference is weak: the row must be kept alive elsewhere, or later taps
    // do nothing.
    m_reportLineModel = row;
    if (!row)
        return;
    freezeButton()->setTitle(row->isFrozen() ? "取消对比" : "对比");
    m_freezeImageName = row->isFrozen() ? "icon_report_compare1" : "icon_report_compare0";
    freezeButton()->setImage(ImageCatalog::named(m_freezeImageName));
    // The pick button joins the bar with the first row that can be picked. This has to happen
    // before layoutActionButtons, which divides the width by the number of subviews; the superview
    // test avoids adding the button a second time.
    if (row->isForPick() && m_enableDataPicker) {
        if (pickDataButton()->superview() != actionContentView())
            actionContentView()->addSubview(pickDataButton());
        setPickDataButtonName();
    }
    double width = screenWidth();
    reportContentView()->setFrame(Rect(0, 0, width, row->height()));
    reportContentView()->refreshUIWithModel(row);
    // The bar starts right below the content and sticks out half a point on each side, so its
    // 0.5-point side borders fall outside the screen's width: on a 320-point screen it runs from
    // -0.5 to 320.5.
    actionContentView()->setFrame(Rect(-0.5, row->height(), width + 1, actionBarHeight));
    layoutActionButtons();
}

// Title and picture follow from the folder's name and the row's Id. For a folder named "购物车", a
// row with an Id shows "移出购物车" with "icon_report_shopping_car1", and one without shows "加入购物车"
// with "icon_report_shopping_car". Other names use the "icon_report_temp_folder" pair.
void QXReportTableViewCell::setPickDataButtonName()
{
    auto row = m_reportLineModel.lock();
    if (!row)
        return;
    std::string name = cellText(row->tempFolderName());
    std::string image = name.find("购物车") != std::string::npos ? "icon_report_shopping_car" : "icon_report_temp_folder";
    bool inFolder = ReportText::isPresent(row->Id());
    pickDataButton()->setTitle((inFolder ? "移出" : "加入") + name);
    m_pickImageName = inFolder ? image + "1" : image;
    pickDataButton()->setImage(ImageCatalog::named(m_pickImageName));
}

void QXReportTableViewCell::layoutActionButtons()
{
    const auto& subviews = actionContentView()->subviews();
    size_t count = subviews.size();
    // With the line alone, count - 1 would be 0 and the width below a division by zero; with no
    // subviews at all the unsigned subtraction would wrap.
    if (count < 2)
        return;
    double width = screenWidth() / static_cast<double>(count - 1);
    // Buttons are laid out from right to left. On a 320-point screen with both buttons the width
    // is 160: compare, at index 1, lands at x = 160 and pick, at index 2, at x = 0. Compare alone
    // takes the full 320.
    for (size_t index = 1; index < count; ++index)
        subviews[index]->setFrame(Rect(width * static_cast<double>(count - 1 - index), 0, width, actionBarHeight));
}

void QXReportTableViewCell::onFrozenChange(Button& sender)
{
    // Stays disabled until the fold has ended, so that a second tap cannot start another fold or
    // report the change twice.
    sender.setEnabled(false);
    auto content = reportContentView();
    Rect folded = content->frame();
    // Only the height shrinks; nothing here brings it back. The next refreshUIWithModel sets the
    // content's frame from the row's height again.
    folded.size.height = 0;
    auto weakSelf = qx::weakFrom(this);
    auto weakSender = qx::weakFrom(&sender);
    // The animation holds the content view itself, while the completion refers to cell and button
    // weakly, since either may be gone when the fold ends. Without the cell nobody is told.
    View::animate(foldDuration, [content, folded] { content->setFrame(folded); }, qx::weakOrNull(weakSelf, weakSender, [](const std::shared_ptr<QXReportTableViewCell>& self, const std::shared_ptr<Button>& button, bool) {
        if (!self)
            return;
        auto row = self->m_reportLineModel.lock();
        // The delegate is called only if it and the row are both still alive, but the button is
        // enabled again either way.
        if (auto delegate = self->m_delegate.lock(); delegate && row)
            delegate->portraitReportCellFrozenChange(*self, row);
        if (button)
            button->setEnabled(true);
    }));
}

void QXReportTableViewCell::onPickDataButtonClicked(Button& sender)
{
    // Disabled only for the length of the delegate call; the button is usable again when that call
    // returns, even if work it started is still running.
    sender.setEnabled(false);
    auto row = m_reportLineModel.lock();
    if (auto delegate = m_delegate.lock(); delegate && row)
        delegate->portraitReportCellPickedReportData(*this, row);
    sender.setEnabled(true);
}

std::shared_ptr<ViewController> QXReportTableViewCell::presentingScreen() const
{
    return reportCurrentScreen(this);
}

bool QXReportTableViewCell::openLinkTarget(ViewController& from, const Value& target)
{
    // A field that has no link carries no dictionary here, and the answer is then false without
    // anything being opened.
    if (!target.isDictionary())
        return false;
    auto type = reportLinkTypeFromValue(target.get("linkType"));
    if (!type)
        return false;
    switch (*type) {
    case ReportLinkType::FormInstance:
        openForm(from, target);
        return true;
    case ReportLinkType::WorkflowInstance:
        openWorkflow(from, target);
        return true;
    case ReportLinkType::Report: {
        Value tplId = target.get("tplId");
        // The link names just the report. Whether records can be created or deleted there, and of
        // which template, comes from the session's entry for that template id.
        Value entry = QXSessionState::shared().integrateReportDic().get(cellText(tplId));
        auto report = std::make_shared<QXReportDataViewController>();
        report->setTitle(cellText(target.get("title")));
        report->setReportTplId(tplId);
        report->setQueryString(target.get("queryString"));
        report->setEnableCreateAndDelete(entry.get("EnableCreateAndDelete").boolValue());
        report->setObjTplId(entry.get("ObjTplId"));
        report->setObjTplName(entry.get("ObjTplName"));
        report->setCreateObjType(entry.get("CreateObjTplType").integerValue());
        report->setObjRoleActionModel(QXBaseModel::modelWithDicData<QXRoleActionModel>(entry.get("RoleAction")));
        // Presented last, so that everything set above is in place by the time the report's view
        // loads.
        from.presentViewController(report, true);
        return true;
    }
    }
    return false;
}

bool QXReportTableViewCell::openDefaultDataObject(ViewController& from, const Value& object)
{
    if (!object.isDictionary())
        return false;
    // Only the form type is tested: an "objType" that is absent or unknown therefore goes to the
    // workflow branch too.
    if (reportDataObjectTypeFromValue(object.get("objType")) == ReportDataObjectType::Form)
        openForm(from, object);
    else
        openWorkflow(from, object);
    return true;
}

void QXReportTableViewCell::contentViewDidSelectedLineAtIndex(QXReportCellContentView&, int64_t index)
{
    auto row = m_reportLineModel.lock();
    // The index comes from the content view and is checked against the row held now: with 3
    // fields, 0 to 2 pass and anything else is ignored.
    if (!row || index < 0 || static_cast<size_t>(index) >= row->reportFields().size())
        return;
    // The answer of openLinkTarget is dropped on purpose of no further step: a tap on a field
    // without a usable link simply does nothing.
    if (auto screen = presentingScreen())
        openLinkTarget(*screen, row->reportFields()[static_cast<size_t>(index)]->linkTargetObj());
}

void QXReportTableViewCell::contentViewClickedHeadImage(QXReportCellContentView&)
{
    auto row = m_reportLineModel.lock();
    auto screen = presentingScreen();
    if (!row || !screen)
        return;
    Value pictures = Value::array();
    // The browser receives the same pictures in two shapes, as dictionaries for its data source
    // and as models for its attachments. Both come from allImages in the same order, so positions
    // in the two lists match.
    for (auto& picture : row->allImages())
        pictures.append(picture->dictionary());
    auto browser = std::make_shared<QXImageBrowseViewController>();
    browser->setDataSourceArray(pictures);
    browser->setAttachments(row->allImages());
    browser->setImageBrowseType(QXImageBrowseType::ReportPictures);
    browser->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    screen->presentViewController(browser, true);
}

void QXReportTableViewCell::contentViewTouchUpInside(QXReportCellContentView&)
{
    // If the row has been released, or no screen can be found for the cell, the tap has no effect.
    auto row = m_reportLineModel.lock();
    if (!row)
        return;
    if (auto screen = presentingScreen())
        openDefaultDataObject(*screen, row->defaultDataObj());
}
