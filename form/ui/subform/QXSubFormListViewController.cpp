/*
 * Runs the screen that shows the lines of one list field as table rows and lets the user open,
 * add, scan, pick or delete them. viewDidLoad builds the buttons and a hidden delete bar once;
 * after that the table callbacks read the lines straight from the field, which is held weakly and
 * so is looked up again on each use. Delete mode opens in editCurrentSubFormList and closes in
 * endDelete, and the two must move the table by equal and opposite amounts. Selected lines gather
 * in m_selectedListModelArray until they are deleted or delete mode ends.
 */
#include "form/ui/subform/QXSubFormListViewController.h"

#include "form/model/QXFormDataProcessor.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormNotifications.h"
#include "form/model/QXSubFormCellModel.h"
#include "form/model/QXSubFormLineWork.h"
#include "form/ui/subform/QXSubFormDataViewController.h"
#include "form/ui/subform/QXSubFormListTableViewCell.h"
#include "form/ui/subform/QXSubFormSummary.h"
#include "foundation/QXAlertView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXScreenRegistry.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/QXSessionState.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/media/ZBarReaderResult.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include <algorithm>

using namespace qx;

namespace {

constexpr const char* deleteTitle = "删除";

// None and null become an empty string and a string passes through as it is; other kinds go
// through description(), so a numeric button name still gives a usable menu title.
std::string textOf(const Value& value)
{
    if (value.isNoneOrNull())
        return {};
    return value.isString() ? value.stringValue() : value.description();
}


bool picksFromReport(const QXFormFieldCellModel& field)
{
    return field.passiveValueKind() == QXPassiveValueType::ReportLines;
}

// Detaches the reader from its parent once the dismissal has finished, then runs the follow-up.
// The follow-up runs even if the reader is already gone by then, so it must not rely on the
// reader.
void closeLinesReader(ViewController& reader, std::function<void()> then = nullptr)
{
    reader.dismissViewControllerAnimated(true, qx::weakOrNull(&reader, [then](const std::shared_ptr<ViewController>& closed) {
        if (closed)
            closed->removeFromParentViewController();
        if (then)
            then();
    }));
}

} // namespace

QXSubFormListViewController::QXSubFormListViewController()
{
    setIsNeedCancelAllRequest(*this, false);
    setAnimationForTabBar(*this, false);
}

QXSubFormListViewController::~QXSubFormListViewController()
{
}

// A field that has gone counts as having no default. In createUI a default value holds back the
// create, menu and delete buttons alike.
bool QXSubFormListViewController::hasDefaultValue() const
{
    auto field = fatherFieldModel();
    return field && QXCommonUtil::checkNotNull(field->defaultValue());
}

void QXSubFormListViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    auto bar = ownBarWithTable(*this);
    if (auto table = tableView(*this)) {
        table->setSeparatorStyle(TableViewCellSeparatorStyle::None);
        table->setTableFooterView(std::make_shared<View>());
        // Several rows must be able to stay selected in delete mode. Outside it,
        // tableViewDidSelectRow deselects the row at once, so no selection builds up there.
        table->setAllowsMultipleSelection(true);
    }
    auto close = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_close_filter", .contentEdgeInsets = EdgeInsets { 0, -5, 0, 5 } }, this, qx::weakLambda(this, [](QXSubFormListViewController& self, Control&) { self.dismissViewControllerAnimated(true); }));
    bar->setLeftButton(close);
    createUI();
    buildDeleteBar();
    view()->setBackgroundColor(QXColorMaker::greenD6EFE2WithAlpha(1));
    // Posts go through reloadTableView rather than straight to the table, which moves the work to
    // the main queue and merges bursts.
    m_reloadObserver = NotificationCenter::defaultCenter().subscribe(QXFormNotifications::reloadTableView, qx::weakLambda(this, [](QXSubFormListViewController& self, const Notification&) { self.reloadTableView(); }));
}

// Chooses the right-hand buttons from the field's flags. It appends to m_menuItems, so a second
// call would double the entries. With m_isDeleting set it leaves before making any button, so
// setIsDeleting has to be called before the view loads; the null m_editButton that results is what
// later lets editCurrentSubFormList skip its toggle.
void QXSubFormListViewController::createUI()
{
    auto field = fatherFieldModel();
    auto bar = customNavigationBar(*this);
    if (!field || !bar || m_isDeleting)
        return;
    auto weakSelf = qx::weakFrom(this);
    bool noDefault = !hasDefaultValue();
    if (field->myC() && noDefault) {
        m_createButton = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_create" }, this, qx::weakOrNull(weakSelf, [](const std::shared_ptr<QXSubFormListViewController>& self, Control& sender) {
            // The sender is kept alive for the whole handler, because it is touched again after
            // createNewSubForm returns. Interaction is off meanwhile so that a second tap cannot
            // open a second screen, and it comes back on even if the controller has gone.
            auto protect = sender.shared_from_this();
            sender.setUserInteractionEnabled(false);
            if (self)
                self->createNewSubForm();
            sender.setUserInteractionEnabled(true);
        }));
        if (field->enableCodeScan().boolValue()) {
            m_menuItems.push_back({ "批量扫描", "icon_menu_scan", qx::weakLambda(this, [](QXSubFormListViewController& self) { self.scanInput(); }) });
        }
        if (picksFromReport(*field)) {
            m_menuItems.push_back({ textOf(field->reportPickDic().get("buttonName")), "icon_menu_input_report_data", qx::weakLambda(this, [](QXSubFormListViewController& self) { self.pickDataFromeReport(); }) });
        }
    }
    if ((field->myD() || field->myC()) && noDefault) {
        auto trash = [&] {
            return QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_trashcan1" }, this, qx::weakLambda(this, [](QXSubFormListViewController& self, Control&) { self.editCurrentSubFormList(); }));
        };
        // A lone delete action gets its own trash button; with other entries present it joins them
        // behind one "more" button. For example, myC with code scanning gives a menu of scan and
        // delete plus the create button, myC without scanning or report gives trash and create,
        // and myD alone gives just trash.
        if (m_createButton && !m_menuItems.empty()) {
            m_menuItems.push_back({ "批量删除", "icon_menu_delete", qx::weakLambda(this, [](QXSubFormListViewController& self) { self.editCurrentSubFormList(); }) });
            m_editButton = QXUIFactory::buttonWithFrame(Rect(0, 0, 50, 44), { .image = "icon_more" }, this, qx::weakLambda(this, [](QXSubFormListViewController& self, Control&) { self.showMoreActionMenu(); }));
        } else {
            m_editButton = trash();
            if (!m_createButton)
                m_menuItems.clear();
        }
    }
    std::vector<std::shared_ptr<View>> buttons;
    if (m_editButton)
        buttons.push_back(m_editButton);
    if (m_createButton)
        buttons.push_back(m_createButton);
    if (!buttons.empty())
        bar->setRightButtons(buttons);
}

// Builds the bar at zero height and hidden; clipping keeps the 44-high buttons from showing
// through. editCurrentSubFormList treats a height above 1 as open, so the closed height has to
// stay 0.
void QXSubFormListViewController::buildDeleteBar()
{
    double W = Screen::mainScreen().bounds().width();
    m_cellDeleteControlView = std::make_shared<View>(Rect(0, 20, W, 0));
    m_cellDeleteControlView->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1));
    m_cellDeleteControlView->setClipsToBounds(true);
    m_cellDeleteControlView->setHidden(true);
    // The two buttons overlap by half a point so that their borders fall on one line. At W = 375
    // cancel spans -0.5 to 187.5 and delete spans 187 to 375.5, which also pushes the outer
    // borders off the screen.
    m_cancelButton = QXUIFactory::buttonWithFrame(Rect(-0.5, 0, (W + 1) / 2, deleteBarHeight), { .borderWidth = 0.5, .borderColor = QXColorMaker::grayD9D9D9WithAlpha(1), .title = "取消", .titleFont = Font::systemFontOfSize(16), .titleColor = QXColorMaker::gray171717WithAlpha(1), .disabledColor = QXColorMaker::grayA3A3A3WithAlpha(1) }, this, qx::weakLambda(this, [](QXSubFormListViewController& self, Control&) { self.endDelete(); }));
    m_deleteButton = QXUIFactory::buttonWithFrame(Rect(W / 2 - 0.5, 0, (W + 1) / 2 + 0.5, deleteBarHeight), { .borderWidth = 0.5, .borderColor = QXColorMaker::grayD9D9D9WithAlpha(1), .title = deleteTitle, .titleFont = Font::systemFontOfSize(16), .titleColor = QXColorMaker::redFF3B30WithAlpha(1), .disabledColor = QXColorMaker::grayA3A3A3WithAlpha(1) }, this, qx::weakLambda(this, [](QXSubFormListViewController& self, Control&) { self.onDeleteButtonClicked(); }));
    m_cellDeleteControlView->addSubview(m_cancelButton);
    m_cellDeleteControlView->addSubview(m_deleteButton);
    // Behind the navigation bar while closed.
    if (auto bar = customNavigationBar(*this); bar && bar->superview().get() == view().get())
        view()->insertSubviewBelow(m_cellDeleteControlView, bar.get());
    else
        view()->addSubview(m_cellDeleteControlView);
}

void QXSubFormListViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // In deletion-only mode the bar opens by itself and no summary button is added on appearing. A
    // repeated appearance does no harm, since editCurrentSubFormList returns when the bar is
    // already open.
    if (m_isDeleting)
        editCurrentSubFormList();
    else
        addCountButton();
    // Continues a scanning run: a scanned code opened a line screen, and now that this list is
    // back the reader opens again after a short delay. The flag is cleared first, so cancelling
    // the reader ends the run instead of starting it over.
    if (m_isScaning) {
        m_isScaning = false;
        auto weakSelf = qx::weakFrom(this);
        DispatchQueue::main()->asyncAfter(rescanDelay, qx::weakLambda(weakSelf, [](QXSubFormListViewController& owner) {
            auto self = qx::sharedFrom(&owner);
            QXScreenRegistry::openCodeReader(*self, true, std::static_pointer_cast<ZBarReaderDelegate>(self));
        }));
    }
    // Lines may have changed on the screen that was just closed, so the rows are read afresh on
    // each appearance.
    if (auto table = tableView(*this))
        table->reloadData();
}

// exchange returns the previous flag, so the first of several posts queues a reload and the rest
// return: five posts before the main queue runs give one reload. The atomic flag lets posts come
// from different threads.
void QXSubFormListViewController::reloadTableView()
{
    if (m_reloadPending.exchange(true))
        return;
    DispatchQueue::main()->async(qx::weakLambda(this, [](QXSubFormListViewController& self) {
        // Cleared before the reload, so that a post arriving while the table reloads queues
        // another one instead of being lost.
        self.m_reloadPending = false;
        if (auto table = tableView(self))
            table->reloadData();
    }));
}

// Negative rows are stopped here because the cast to size_t would turn -1 into a huge index.
// Callers must handle null, which also comes back when the field has gone.
std::shared_ptr<QXSubFormCellModel> QXSubFormListViewController::lineAt(long row) const
{
    auto field = fatherFieldModel();
    if (!field || row < 0)
        return nullptr;
    return field->subFormLineAt(static_cast<size_t>(row));
}

// Counts deleted lines too, so a row number is always the line's index in the field;
// tableViewHeightForRow hides the deleted ones. It also switches the empty-list display, which
// therefore follows each time the table asks for its row count.
long QXSubFormListViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    auto field = fatherFieldModel();
    long count = field ? static_cast<long>(field->subFormLineCount()) : 0;
    // Deleted lines stand at the end, so the list is empty of kept lines when the first is deleted.
    auto first = lineAt(0);
    if (auto bar = customNavigationBar(*this))
        bar->showDataEmpty(!first || first->isDeleted());
    return count;
}

// Deleted lines keep their row but collapse to height 0. With five lines of which two are deleted,
// the table has five rows and shows three. Other rows get 10 points on top of the line's own
// height.
std::optional<double> QXSubFormListViewController::tableViewHeightForRow(TableView&, const IndexPath& indexPath)
{
    auto line = lineAt(indexPath.row);
    if (!line || line->isDeleted())
        return 0.0;
    return line->height() + 10;
}

std::shared_ptr<TableViewCell> QXSubFormListViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<QXSubFormListTableViewCell>(table.dequeueReusableCell(reuseIdentifier));
    if (!cell)
        cell = std::make_shared<QXSubFormListTableViewCell>(TableViewCellStyle::Default, reuseIdentifier);
    // Set on each pass and before the refresh, since a reused cell may last have been shown in the
    // other mode.
    cell->setIsDeleting(m_tableEditing);
    cell->refreshWithSubFormModel(lineAt(indexPath.row), fatherFieldModel());
    return cell;
}

// Outside delete mode a tap opens the line. In delete mode it marks the line, provided the field
// has myD or the line's Action is "create"; otherwise the user is told and the row is deselected,
// so the visible selection agrees with m_selectedListModelArray.
void QXSubFormListViewController::tableViewDidSelectRow(TableView& table, const IndexPath& indexPath)
{
    auto line = lineAt(indexPath.row);
    if (!line)
        return;
    if (!m_tableEditing) {
        table.deselectRow(indexPath, false);
        openLine(line, {});
        return;
    }
    auto field = fatherFieldModel();
    bool isNewLine = line->dataDic().get("Action").stringValue() == "create";
    if ((field && field->myD()) || isNewLine) {
        m_selectedListModelArray.push_back(line);
        refreshDeleteButtonTitle();
        return;
    }
    QXProgressHUD::alertWithTitle(Value("您没有删除这条数据的权限！"), Value());
    table.deselectRow(indexPath, false);
}

// Lines are matched by pointer, not by row. A row whose selection was refused was never stored, so
// erasing it changes nothing.
void QXSubFormListViewController::tableViewDidDeselectRow(TableView&, const IndexPath& indexPath)
{
    auto line = lineAt(indexPath.row);
    std::erase(m_selectedListModelArray, line);
    refreshDeleteButtonTitle();
}

// Has to follow each change to m_selectedListModelArray, since the count in the title is not bound
// to it: three selected lines give "删除(3)", and none gives the plain title.
void QXSubFormListViewController::refreshDeleteButtonTitle()
{
    if (!m_deleteButton)
        return;
    if (m_selectedListModelArray.empty())
        m_deleteButton->setTitle(deleteTitle);
    else
        m_deleteButton->setTitle("删除(" + std::to_string(m_selectedListModelArray.size()) + ")");
}

// Both ways of adding a line, by button and by scan, pass a null line; a tapped row passes its
// own. The scan value is handed over only when there is one.
void QXSubFormListViewController::openLine(const std::shared_ptr<QXSubFormCellModel>& line, const std::string& scanValue)
{
    auto screen = std::make_shared<QXSubFormDataViewController>();
    screen->setSubFormCellModel(line);
    screen->setFatherFieldModel(fatherFieldModel());
    if (!scanValue.empty())
        screen->setScanValue(scanValue);
    presentViewController(screen, true);
}

void QXSubFormListViewController::createNewSubForm()
{
    // Leaves delete mode before the other screen covers this one, so that the bar, the selection
    // and the moved table do not wait there on return.
    endDelete();
    openLine(nullptr, {});
}

// Works relative to the present height, so each shrink needs exactly one matching growth.
// addCountButton ensures this with m_haveAddCount.
void QXSubFormListViewController::setTableHeight(double delta)
{
    auto table = tableView(*this);
    if (!table)
        return;
    Rect frame = table->frame();
    table->setFrame(Rect(frame.x(), frame.y(), frame.width(), frame.height() + delta));
}

// Opens delete mode, or closes it when the edit button exists and is already in its editing state.
// In deletion-only mode there is no edit button, so the toggle is skipped and the height test
// below does the guarding.
void QXSubFormListViewController::editCurrentSubFormList()
{
    if (m_editButton) {
        if (m_isEditing) {
            endDelete();
            return;
        }
        m_isEditing = true;
        m_editButton->setImage(ImageCatalog::named("icon_trashcan2"));
    }
    // Without this test a second call would push the table down another 44 points, while endDelete
    // brings it back by 44 once.
    if (!m_cellDeleteControlView || m_cellDeleteControlView->frame().height() > 1)
        return;
    double W = Screen::mainScreen().bounds().width();
    m_cellDeleteControlView->setHidden(false);
    // The bar gets its full height while still at y = 20, then slides down to the lower edge of
    // the navigation bar.
    m_cellDeleteControlView->setFrame(Rect(0, 20, W, deleteBarHeight));
    auto bar = m_cellDeleteControlView;
    auto table = tableView(*this);
    m_tableEditing = true;
    View::animate(
        slideDuration,
        [bar, table, W] {
            bar->setFrame(Rect(0, QXCustomNavigationBar::barHeight, W, deleteBarHeight));
            if (table) {
                Rect frame = table->frame();
                // The top moves down by the bar's height and the table shrinks by the same amount,
                // so its bottom edge stays put: a table 603 high becomes 559 high.
                table->setFrame(Rect(frame.x(), frame.y() + deleteBarHeight, frame.width(), frame.height() - deleteBarHeight));
            }
        },
        qx::weakLambda(this, [](QXSubFormListViewController& self, bool) {
            // Rows already on screen were made before the mode changed, and this reload gives them
            // their selection marks.
            if (auto table = tableView(self))
                table->reloadData();
        }));
    if (m_summaryButton)
        m_summaryButton->setEnabled(false);
}

// The common way out of delete mode, also called when the mode is off: then the slide is skipped
// and just the selection, title, icon and buttons are reset. In deletion-only mode it closes the
// whole screen, so call it there only when the user is done.
void QXSubFormListViewController::endDelete()
{
    auto table = tableView(*this);
    double W = Screen::mainScreen().bounds().width();
    if (m_tableEditing && m_cellDeleteControlView) {
        m_tableEditing = false;
        auto bar = m_cellDeleteControlView;
        auto weakSelf = qx::weakFrom(this);
        View::animate(
            slideDuration,
            [bar, table, W] {
                bar->setFrame(Rect(0, 20, W, deleteBarHeight));
                if (table) {
                    Rect frame = table->frame();
                    table->setFrame(Rect(frame.x(), frame.y() - deleteBarHeight, frame.width(), frame.height() + deleteBarHeight));
                }
            },
            qx::weakOrNull(weakSelf, [bar, W](const std::shared_ptr<QXSubFormListViewController>& self, bool) {
                bar->setFrame(Rect(0, 20, W, 0));
                bar->setHidden(true);
                if (self) {
                    if (auto table = tableView(*self))
                        table->reloadData();
                }
            }));
        if (table) {
            for (auto& path : table->indexPathsForSelectedRows())
                table->deselectRow(path, false);
        }
    }
    m_selectedListModelArray.clear();
    refreshDeleteButtonTitle();
    if (m_editButton) {
        // Restores the icon by the same condition createUI used to choose the button, so the two
        // conditions must be changed together.
        m_editButton->setImage(ImageCatalog::named(m_createButton && !m_menuItems.empty() ? "icon_more" : "icon_trashcan1"));
        m_isEditing = false;
    }
    if (m_isDeleting)
        dismissViewControllerAnimated(true);
    if (m_summaryButton)
        m_summaryButton->setEnabled(true);
}

// With nothing selected the button acts like cancel. Otherwise the user confirms first; button 1
// deletes, and either answer ends delete mode.
void QXSubFormListViewController::onDeleteButtonClicked()
{
    if (m_selectedListModelArray.empty()) {
        endDelete();
        return;
    }
    auto alert = QXAlertView::initWithTitle(Value("表单删除"),
        Value("确定删除这" + std::to_string(m_selectedListModelArray.size()) + "个表单吗？删除之后不可恢复哦！"), Value("取消"), Value("确定"));
    alert->setClickedButtonAtIndexBlock(qx::weakLambda(this, [](QXSubFormListViewController& self, int64_t index) {
        if (index == 1)
            self.deleteSelectedLines();
        self.endDelete();
    }));
    alert->show();
}

// Marks the lines through changeSubFormAction rather than taking them out of the field here. It
// neither resets the delete button's title nor closes the bar; the endDelete that follows in the
// alert's handler does both.
void QXSubFormListViewController::deleteSelectedLines()
{
    auto field = fatherFieldModel();
    auto selected = std::move(m_selectedListModelArray);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly before anything
    // reads it again.
    m_selectedListModelArray.clear();
    for (auto& line : selected)
        line->changeSubFormAction(1);
    if (auto table = tableView(*this))
        table->reloadData();
    QXSubFormLineWork::renumberLines(field);
    addCountButton();
    QXProgressHUD::hudCompleteWithTitle(Value("删除成功！"));
    QXSubFormLineWork::recountSummaries(field);
}

void QXSubFormListViewController::addCountButton()
{
    auto field = fatherFieldModel();
    auto first = lineAt(0);
    bool anyKept = first && !first->isDeleted();
    if (anyKept) {
        if (field && !field->countResultArray().empty() && !m_haveAddCount) {
            double W = Screen::mainScreen().bounds().width();
            double H = Screen::mainScreen().bounds().height();
            // The button is made once and kept after it leaves the view, so later appearances
            // reuse it. m_haveAddCount is set only once it exists, which is why the removal branch
            // uses it without a null test.
            if (!m_summaryButton) {
                m_summaryButton = QXUIFactory::buttonWithFrame(Rect(-0.5, H - summaryButtonHeight, W + 1, summaryButtonHeight), { .backgroundColor = Color::whiteColor(), .borderWidth = 0.5, .borderColor = QXColorMaker::grayD9D9D9WithAlpha(1), .title = "统计", .titleFont = Font::systemFontOfSize(16), .titleColor = QXColorMaker::gray171717WithAlpha(1), .disabledColor = QXColorMaker::gray999999WithAlpha(1) }, this, qx::weakLambda(this, [](QXSubFormListViewController& self, Control&) { self.countButtonClicked(); }));
            }
            setTableHeight(-summaryButtonHeight);
            view()->addSubview(m_summaryButton);
            m_haveAddCount = true;
        }
    } else if (m_haveAddCount) {
        m_summaryButton->removeFromSuperview();
        setTableHeight(summaryButtonHeight);
        m_haveAddCount = false;
    }
}

void QXSubFormListViewController::countButtonClicked()
{
    auto summary = std::make_shared<QXSubFormSummary>();
    summary->setListFieldModel(fatherFieldModel());
    presentViewController(summary, true);
}

// In editing state the "more" button serves as cancel: the menu is skipped and endDelete closes
// the mode. Otherwise the menu opens and endDelete merely resets state that is already at rest.
void QXSubFormListViewController::showMoreActionMenu()
{
    bool enteredThroughButton = m_isEditing;
    if (!m_menuItems.empty() && !enteredThroughButton && m_editButton) {
        auto window = QXSessionState::shared().window();
        View* host = window ? static_cast<View*>(window.get()) : static_cast<View*>(view()->window());
        if (host) {
            // The menu is placed in the window's coordinates, so the button's rectangle is
            // converted first. A button at x = 300 and 50 wide gives a zero-width anchor at 331.5,
            // reaching from y = 34 to 64.
            Rect button = m_editButton->convertRectTo(m_editButton->bounds(), host);
            PopupMenu::showMenuInView(*host, Rect(button.x() + button.width() - 18.5, 34, 0, 30), m_menuItems);
        }
    }
    endDelete();
}

void QXSubFormListViewController::scanInput()
{
    QXScreenRegistry::openCodeReader(*this, true, std::static_pointer_cast<ZBarReaderDelegate>(
                                                      qx::sharedFrom(this)));
}

void QXSubFormListViewController::imagePickerControllerDidFinishPickingMediaWithInfo(ViewController& reader, const ZBarReaderInfo& info)
{
    QXScreenRegistry::stopCodeReaderAnimation();
    std::string text = ZBarReaderResult::textOfFirstSymbol(info);
    // Without text the reader is not dismissed and no line is opened.
    if (text.empty())
        return;
    closeLinesReader(reader, qx::weakLambda(this, [text](QXSubFormListViewController& self) {
        // Set after the reader has closed and just before the line screen opens, so that the
        // return from that screen is what reopens the reader in viewDidAppear.
        self.m_isScaning = true;
        self.openLine(nullptr, text);
    }));
}

// Leaves m_isScaning false, so a scanning run stops here.
void QXSubFormListViewController::imagePickerControllerDidCancel(ViewController& reader)
{
    QXScreenRegistry::stopCodeReaderAnimation();
    closeLinesReader(reader);
}

void QXSubFormListViewController::pickDataFromeReport()
{
    auto field = fatherFieldModel();
    if (!field)
        return;
    QXScreenRegistry::openReportPick(*this, field->reportPickDic().get("buttonName"), field->reportPickDic().get("reportTplId"),
        dataProcessor(), field);
}
