/*
 * Feeds a table from the form processor's packaged groups: a section index picks a group, and a
 * row index picks a field inside it. The data source and delegate methods go through groupAt or
 * the weakly held processor on each call and keep no copy, so a reload shows the model as it
 * stands at that moment. The table is created hidden on first use and becomes visible with
 * viewRefresh. Later changes arrive as notifications that are gathered into one delayed reload,
 * while a tap on a header changes the group's fold state and reloads just that section.
 */
#include "form/ui/screen/QXFormDataRender.h"

#include "attachments/QXAttachmentsListViewController.h"
#include "form/model/QXControlType.h"
#include "form/model/QXFormDataGroupModel.h"
#include "form/model/QXFormDataProcessor.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormNotifications.h"
#include "form/ui/QXFormScreenNotifications.h"
#include "form/ui/cells/QXBaseFormFieldTableViewCell.h"
#include "form/ui/screen/QXFormFieldCellRegistry.h"
#include "form/ui/screen/QXFormHeadView.h"
#include "foundation/QXAlertView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

using namespace qx;

QXFormDataRender::QXFormDataRender()
{
    setClipsToBounds(true);
    setBackgroundColor(Color::clearColor());
    // The observer only schedules the reload on the main queue: the post may come from the rule queue.
    m_reloadObserver = NotificationCenter::defaultCenter().subscribe(QXFormNotifications::reloadTableView, [this](const Notification&) { tableViewReloadData(); });
}

QXFormDataRender::~QXFormDataRender()
{
}

std::vector<std::shared_ptr<QXFormDataGroupModel>> QXFormDataRender::dataSourceArray() const
{
    // The processor is held weakly, so it can be gone by now; callers then get an empty list
    // instead of a null.
    auto processor = m_dataProcessor.lock();
    return processor ? processor->packagedFields() : std::vector<std::shared_ptr<QXFormDataGroupModel>> {};
}

std::shared_ptr<QXFormDataGroupModel> QXFormDataRender::groupAt(long section) const
{
    // Checks the section against the groups of this moment, since the table may still ask with an
    // index from before the model shrank. With 3 groups, 0 to 2 give a group; -1, 3 or a vanished
    // processor give null, which callers must handle.
    auto processor = m_dataProcessor.lock();
    if (!processor || section < 0 || static_cast<size_t>(section) >= processor->packagedFields().size())
        return nullptr;
    return processor->packagedFields()[static_cast<size_t>(section)];
}

std::shared_ptr<TableView> QXFormDataRender::tableView()
{
    // Creation needs a shared owner of this view, because sharedFrom(this) supplies the data
    // source and delegate. For that reason the constructor must not call this method.
    if (!m_tableView) {
        m_tableView = std::make_shared<TableView>(bounds(), TableViewStyle::Plain);
        m_tableView->setBackgroundColor(Color::clearColor());
        m_tableView->setSeparatorStyle(TableViewCellSeparatorStyle::None);
        EdgeInsets inset = m_tableView->contentInset();
        // Leaves 70 points below the last row, so it can be scrolled clear of the bottom edge.
        inset.bottom = 70;
        m_tableView->setContentInset(inset);
        m_tableView->setScrollIndicatorInsets(EdgeInsets { 0, 0, 0, -3 });
        // Stays hidden until viewRefresh, so a reload that comes earlier, such as the one in
        // viewDidAppear, shows nothing yet.
        m_tableView->setHidden(true);
        auto footer = std::make_shared<View>(Rect(0, 0, bounds().width(), 0.5));
        footer->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1));
        m_tableView->setTableFooterView(footer);
        auto self = qx::sharedFrom(this);
        m_tableView->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
        m_tableView->setTableDelegate(std::static_pointer_cast<TableViewDelegate>(self));
        addSubview(m_tableView);
    }
    return m_tableView;
}

void QXFormDataRender::layoutSubviews()
{
    // Reads the member and not tableView(), so a layout pass does not create the table as a side
    // effect.
    if (m_tableView)
        m_tableView->setFrame(bounds());
}

std::shared_ptr<QXFormHeadView> QXFormDataRender::headViewForSection(long section) const
{
    // Uses find, because operator[] would insert an empty entry for a section that has no header
    // yet. The key must be built as in tableViewViewForHeaderInSection.
    auto found = m_reuseHeadViewDic.find("section" + std::to_string(section));
    return found == m_reuseHeadViewDic.end() ? nullptr : found->second;
}

void QXFormDataRender::viewRefresh()
{
    auto table = tableView();
    table->setHidden(false);
    table->reloadData();
}

void QXFormDataRender::viewDidAppear()
{
    tableView()->reloadData();
}

void QXFormDataRender::tableViewReloadData()
{
    // A burst of posts (one per line of a long list field as it loads) is answered by the one reload
    // already waiting: every later post finds it still to come.
    if (m_reloadPending.exchange(true))
        return;
    DispatchQueue::main()->asyncAfter(reloadDelay, qx::weakLambda(this, [](QXFormDataRender& self) {
        // Cleared before the reload, so a post that arrives while the table reloads schedules
        // another one and its change is not lost. Posts at 0, 0.05 and 0.15 s share the reload at
        // 0.2 s; a post at 0.25 s brings a second one at about 0.45 s.
        self.m_reloadPending = false;
        self.tableView()->reloadData();
    }));
}

void QXFormDataRender::onHeadViewClicked(QXFormHeadView& head)
{
    // The header's tag carries its section index, set when the header was made.
    auto group = groupAt(head.tag());
    if (!group)
        return;
    // The fold state lives in the group, not in the header or the table, so it survives a full
    // reload. The section reload then asks for the row count again, which is 0 for a folded group.
    group->setIsfold(!group->isfold());
    head.refreshUIWithModle(*group);
    tableView()->reloadSections({ static_cast<long>(head.tag()) }, TableViewRowAnimation::None);
}

long QXFormDataRender::numberOfSectionsInTableView(TableView&)
{
    auto processor = m_dataProcessor.lock();
    return processor ? static_cast<long>(processor->packagedFields().size()) : 0;
}

long QXFormDataRender::tableViewNumberOfRowsInSection(TableView&, long section)
{
    // Folded and hidden groups both report no rows, but the section itself stays, so section
    // indexes keep matching the processor's group indexes.
    auto group = groupAt(section);
    if (!group || group->isfold() || group->isHidde())
        return 0;
    return static_cast<long>(group->fieldsArray().size());
}

std::optional<double> QXFormDataRender::tableViewHeightForRow(TableView&, const IndexPath& indexPath)
{
    auto group = groupAt(indexPath.section);
    // The cast also covers a negative row: it turns into a huge unsigned number and fails the same
    // bound check.
    if (!group || static_cast<size_t>(indexPath.row) >= group->fieldsArray().size())
        return 0.0;
    auto& field = group->fieldsArray()[static_cast<size_t>(indexPath.row)];
    // A hidden field keeps its row at height 0 instead of being left out, so row index and field
    // index stay equal. With the second of three fields hidden, the third is still row 2.
    return field->isHidde() ? 0.0 : field->height();
}

std::optional<double> QXFormDataRender::tableViewHeightForHeaderInSection(TableView&, long section)
{
    auto group = groupAt(section);
    // A folded group keeps its header, which is what the user taps to unfold it. A hidden group,
    // or one whose name is null or empty, gets no header height.
    if (!group || group->isHidde() || !QXCommonUtil::checkNotNull(group->groupName()) || group->groupName().stringValue().empty())
        return 0.0;
    return QXFormHeadView::height;
}

std::optional<double> QXFormDataRender::tableViewHeightForFooterInSection(TableView&, long)
{
    return 0.0;
}

std::shared_ptr<View> QXFormDataRender::tableViewViewForHeaderInSection(TableView& table, long section)
{
    auto group = groupAt(section);
    if (!group)
        return nullptr;
    std::string key = "section" + std::to_string(section);
    // One header is kept per section index, under a key such as "section2". The reference points
    // into the map, so assigning to it below stores the new header.
    auto& head = m_reuseHeadViewDic[key];
    if (!head) {
        head = std::make_shared<QXFormHeadView>(Rect(0, 0, table.bounds().width(), QXFormHeadView::height));
        head->setTag(static_cast<int>(section));
        head->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [](QXFormDataRender& self, Control& sender) { self.onHeadViewClicked(static_cast<QXFormHeadView&>(sender)); }));
    }
    // Runs for a kept header too, because the group behind this section may have changed since the
    // header was made.
    head->refreshUIWithModle(*group);
    return head;
}

std::shared_ptr<TableViewCell> QXFormDataRender::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    auto group = groupAt(indexPath.section);
    if (!group || static_cast<size_t>(indexPath.row) >= group->fieldsArray().size())
        return nullptr;
    auto field = group->fieldsArray()[static_cast<size_t>(indexPath.row)];
    return QXFormFieldCellRegistry::cellForField(table, field);
}

void QXFormDataRender::tableViewDidSelectRow(TableView& table, const IndexPath& indexPath)
{
    // Comes before the early returns, so the row does not stay selected whichever path follows.
    table.deselectRow(indexPath, false);
    auto group = groupAt(indexPath.section);
    if (!group || static_cast<size_t>(indexPath.row) >= group->fieldsArray().size())
        return;
    auto field = group->fieldsArray()[static_cast<size_t>(indexPath.row)];
    if (field->controlType() != QXControlTypeAttachments)
        return;
    // The attachment list needs an instance to belong to. A field without an instance id gets the
    // notice that uploading is not supported on the phone.
    if (QXCommonUtil::checkNotNull(field->formInstanceId())) {
        auto controller = m_viewController.lock();
        if (!controller)
            return;
        auto list = std::make_shared<QXAttachmentsListViewController>();
        list->setTitle(field->caption().isNoneOrNull() ? std::string() : field->caption().description());
        list->setAttachmentsFieldModel(field);
        list->setAttachments(field->attachmentRecords());
        list->setAttechmentsType(QXAttachmentsListViewController::AttachmentsTypeFormField);
        controller->presentViewController(list, true);
        return;
    }
    QXAlertView::initWithTitle(Value("对不起！\n手机版本不支持文件上传"), Value(), Value("确定"), Value())->show();
}

void QXFormDataRender::scrollViewDidScroll(ScrollView&)
{
    NotificationCenter::defaultCenter().post(QXFormScreenNotifications::tableViewScrolling);
}
