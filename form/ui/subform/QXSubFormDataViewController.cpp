/*
 * Runs the editing of one sub-form line on its own screen. A line set before the view loads is
 * edited; with none set, the first appearance creates one for the list field and has the summaries
 * recounted straight away. The data is prepared once, in viewDidAppear, and then watched, so that
 * closing knows whether to ask. Both ways out settle the line before they dismiss: done keeps it
 * with action 0, while close gives a new line action 1 or refills a changed stored one.
 */
#include "form/ui/subform/QXSubFormDataViewController.h"

#include "attachments/QXAttachmentsListViewController.h"
#include "form/model/QXControlType.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormNotifications.h"
#include "form/model/QXSubFormCellModel.h"
#include "form/model/QXSubFormLineWork.h"
#include "form/ui/cells/QXBaseFormFieldTableViewCell.h"
#include "form/ui/screen/QXFormFieldCellRegistry.h"
#include "foundation/QXAlertView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/base/UUID.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"

using namespace qx;

namespace {

std::string lineText(const Value& value)
{
    if (value.isNoneOrNull())
        return {};
    return value.isString() ? value.stringValue() : value.description();
}

} // namespace

QXSubFormDataViewController::QXSubFormDataViewController()
{
    setIsNeedCancelAllRequest(*this, false);
}

QXSubFormDataViewController::~QXSubFormDataViewController()
{
    // The line can outlive this screen, so the observer has to be taken off it; an m_lineObserver
    // of 0 means none was added.
    if (m_subFormCellModel && m_lineObserver)
        m_subFormCellModel->removeIsModifyObserver(m_lineObserver);
}

void QXSubFormDataViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setAnimationForTabBar(*this, false);
    view()->setBackgroundColor(QXColorMaker::greenF7F7F7WithAlpha(1));
    auto bar = ownBarWithTable(*this);
    auto father = fatherFieldModel();
    std::string caption = father ? lineText(father->caption()) : std::string();
    // Whether the line is new is decided here, before initData creates one; m_isNew stays true
    // afterwards and steers discardAndClose.
    if (m_subFormCellModel) {
        m_isNew = false;
        setTitle(caption + " " + std::to_string(m_subFormCellModel->orderIndex()));
    } else {
        m_isNew = true;
        setTitle("新增 " + caption);
    }
    auto weakSelf = qx::weakFrom(this);
    auto close = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_close_filter", .contentEdgeInsets = EdgeInsets { 0, -5, 0, 5 } }, this, qx::weakLambda(this, [](QXSubFormDataViewController& self, Control&) { self.backAction(); }));
    bar->setLeftButton(close);
    // editSubFormDone may dismiss the screen that owns the button, so protect keeps the button
    // alive and it is switched on again even when self is gone. It is off meanwhile, so a second
    // tap cannot start the work again.
    m_doneButton = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_sure" }, this, qx::weakOrNull(weakSelf, [](const std::shared_ptr<QXSubFormDataViewController>& self, Control& sender) {
        auto protect = sender.shared_from_this();
        sender.setUserInteractionEnabled(false);
        if (self)
            self->editSubFormDone();
        sender.setUserInteractionEnabled(true);
    }));
    bar->setRightButton(m_doneButton);
    if (auto table = tableView(*this))
        table->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    m_reloadObserver = NotificationCenter::defaultCenter().subscribe(QXFormNotifications::reloadTableView, qx::weakLambda(this, [](QXSubFormDataViewController& self, const Notification&) { self.tableViewReloadData(); }));
}

void QXSubFormDataViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    if (!m_initDone) {
        // The screen appears again when one opened from it closes; a second run would create
        // another line or refill this one over the user's edits.
        m_initDone = true;
        initData();
    }
    if (auto table = tableView(*this))
        table->reloadData();
    if (m_isNew && !m_scanValue.empty() && !m_scanApplied) {
        m_scanApplied = true;
        applyScanFormulation();
    }
}

void QXSubFormDataViewController::viewDidDisappear(bool animated)
{
    ViewController::viewDidDisappear(animated);
    if (m_subFormCellModel)
        m_subFormCellModel->setIsShowing(false);
}

void QXSubFormDataViewController::initData()
{
    auto father = fatherFieldModel();
    if (!father)
        return;
    if (m_isNew) {
        Value record = Value::dictionary();
        record.set("Id", UUID::createString());
        // The new line goes behind the existing ones: with two lines in the list it gets index 2,
        // and a list value that is not an array counts as empty.
        record.set("OrderIndex", static_cast<int64_t>(father->value().isArray() ? father->value().count() : 0));
        record.set("Action", "create");
        m_subFormCellModel = QXSubFormCellModel::create(record, Value(), father, false, true);
        m_subFormCellModel->changeSubFormAction(0);
        QXSubFormLineWork::recountSummaries(father);
    } else if (m_subFormCellModel) {
        m_subFormCellModel->fillFieldsData();
    }
    // Watching starts only after the line is made or filled, so changes signalled during that step
    // do not count as the user's edits.
    watchLine();
}

void QXSubFormDataViewController::watchLine()
{
    if (!m_subFormCellModel || m_lineObserver)
        return;
    auto weakSelf = qx::weakFrom(this);
    // The flag is only ever raised: undoing an edit by hand does not lower it, and close will
    // still ask.
    m_lineObserver = m_subFormCellModel->addIsModifyObserver(qx::weakLambda(weakSelf, [](QXSubFormDataViewController& self, bool modified) {
        if (modified)
            self.m_isModify = true;
    }));
}

// Splits the formulation at its dots into a field for the scanned text, a second field and a
// literal for that one. With "a.b.x.y" field a gets the scan and field b gets "x.y"; with "a.b"
// only a is filled. An empty formulation still yields one empty part, so parts[0] exists.
void QXSubFormDataViewController::applyScanFormulation()
{
    auto father = fatherFieldModel();
    if (!father || !m_subFormCellModel)
        return;
    std::string formulation = lineText(father->formulation());
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t dot = formulation.find('.', start);
        parts.push_back(formulation.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    auto map = father->formDicWithFieldId();
    if (!map)
        return;
    std::string lineId = lineText(m_subFormCellModel->Id());
    auto fieldOf = [&](const std::string& fieldId) -> std::shared_ptr<QXFormFieldCellModel> {
        if (fieldId.empty())
            return nullptr;
        // Fields are keyed by line id followed by field id: line "L1" and field "F2" are looked up
        // under "L1F2".
        auto found = map->find(lineId + fieldId);
        return found == map->end() ? nullptr : found->second;
    };
    // A formulation with fewer than three parts fills only what its parts name.
    if (auto target = fieldOf(parts[0]))
        target->setValue(Value(m_scanValue));
    if (parts.size() >= 3) {
        // The literal may itself hold dots: everything after the second dot belongs to it.
        std::string literal = formulation.substr(parts[0].size() + parts[1].size() + 2);
        if (auto target = fieldOf(parts[1]))
            target->setValue(Value(literal));
    }
}

void QXSubFormDataViewController::tableViewReloadData()
{
    // exchange sets and tests the flag in one step, so of several posts, even from different
    // threads, one schedules the reload. Posts at 0, 0.05 and 0.1 seconds end in a single reload
    // at about 0.2.
    if (m_reloadPending.exchange(true))
        return;
    DispatchQueue::main()->asyncAfter(reloadDelay, qx::weakLambda(this, [](QXSubFormDataViewController& self) {
        // Lowered before the reload, so a post that comes during it gets a reload of its own.
        self.m_reloadPending = false;
        if (auto table = tableView(self))
            table->reloadData();
    }));
}

void QXSubFormDataViewController::editSubFormDone()
{
    auto line = m_subFormCellModel;
    if (!line)
        return;
    if (!line->checkNoNullableField())
        return;
    line->setIsShowing(false);
    line->changeSubFormAction(0);
    // Recounted after the action is set, so that the summaries are worked out from the line's
    // final state.
    QXSubFormLineWork::recountSummaries(fatherFieldModel());
    dismissViewControllerAnimated(true);
}

void QXSubFormDataViewController::backAction()
{
    if (!m_isModify) {
        discardAndClose();
        return;
    }
    auto alert = QXAlertView::initWithTitle(Value("温馨提示"), Value("您当前有未保存的修改，继续返回将丢失编辑好的信息，确定退出编辑吗？"),
        Value("取消"), Value("确定"));
    // Index 1 is the second button, the confirming one; any other index leaves the screen and the
    // edits as they are.
    alert->setClickedButtonAtIndexBlock(qx::weakLambda(this, [](QXSubFormDataViewController& self, int64_t index) {
        if (index == 1)
            self.discardAndClose();
    }));
    alert->show();
}

// A new line has belonged to the list since initData, so leaving has to discard it with action 1
// and recount, even if nothing was typed. A stored line is refilled only when it was changed.
void QXSubFormDataViewController::discardAndClose()
{
    if (auto line = m_subFormCellModel) {
        if (m_isNew) {
            line->changeSubFormAction(1);
            QXSubFormLineWork::recountSummaries(fatherFieldModel());
        } else if (m_isModify) {
            line->fillFieldsData();
        }
    }
    dismissViewControllerAnimated(true);
}

// Hidden fields keep their row and get a height of 0, so the row number is also the index into
// fieldsArray in the methods below.
long QXSubFormDataViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    return m_subFormCellModel ? static_cast<long>(m_subFormCellModel->fieldsArray().size()) : 0;
}

std::optional<double> QXSubFormDataViewController::tableViewHeightForRow(TableView&, const IndexPath& indexPath)
{
    if (!m_subFormCellModel || static_cast<size_t>(indexPath.row) >= m_subFormCellModel->fieldsArray().size())
        return 0.0;
    auto& field = m_subFormCellModel->fieldsArray()[static_cast<size_t>(indexPath.row)];
    return field->isHidde() ? 0.0 : field->height();
}

std::shared_ptr<TableViewCell> QXSubFormDataViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    if (!m_subFormCellModel || static_cast<size_t>(indexPath.row) >= m_subFormCellModel->fieldsArray().size())
        return nullptr;
    auto field = m_subFormCellModel->fieldsArray()[static_cast<size_t>(indexPath.row)];
    return QXFormFieldCellRegistry::cellForField(table, field);
}

void QXSubFormDataViewController::tableViewDidSelectRow(TableView& table, const IndexPath& indexPath)
{
    table.deselectRow(indexPath, false);
    if (!m_subFormCellModel || static_cast<size_t>(indexPath.row) >= m_subFormCellModel->fieldsArray().size())
        return;
    auto field = m_subFormCellModel->fieldsArray()[static_cast<size_t>(indexPath.row)];
    if (field->controlType() != QXControlTypeAttachments)
        return;
    // The attachment list is opened only for a field with a form instance id; without one the user
    // gets a message instead.
    if (QXCommonUtil::checkNotNull(field->formInstanceId())) {
        auto list = std::make_shared<QXAttachmentsListViewController>();
        list->setTitle(lineText(field->caption()));
        list->setAttachmentsFieldModel(field);
        list->setAttachments(field->attachmentRecords());
        list->setAttechmentsType(QXAttachmentsListViewController::AttachmentsTypeFormField);
        presentViewController(list, true);
        return;
    }
    QXProgressHUD::alertWithTitle(Value("对不起！\n手机版本不支持文件上传"), Value());
}
