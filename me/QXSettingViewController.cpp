/*
 * Builds the settings rows as dictionaries and lets one table draw and answer them by what each
 * dictionary says. viewDidLoad prepares the bar, table and footer; viewDidAppear builds the rows,
 * which rowAt then hands to the cell and tap handlers. A row's type chooses the control in its
 * cell, while its details and selectorName decide what a tap does. The switches and the stepper
 * change the session's configuration dictionary and have it written, and cells read their state
 * from that same dictionary. Logging out and cleaning the cache wait for the user's confirmation.
 */
#include "me/QXSettingViewController.h"

#include "attachments/QXDownloadManagerViewController.h"
#include "attachments/QXFilesDownloadManage.h"
#include "foundation/QXAlertView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXUIFactory.h"
#include "foundation/ViewControllerNewProperties.h"
#include "me/QXLogOut.h"
#include "me/QXTextEditViewController.h"
#include "me/QXUserCache.h"
#include "me/QXWebViewController.h"
#include "net/QXSessionState.h"
#include "platform/base/Bundle.h"
#include "platform/gfx/Font.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Stepper.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <cmath>

using namespace qx;

namespace {

constexpr const char* maxDownloadingCountKey = "maxDownloadingCount";

// The meaning of details depends on the type: "respons" makes the row answer taps through
// selectorName, while a switch row carries its control's tag there, such as "101". The value is a
// configuration key for the switches and the stepper, and an item index for the extended
// information. Null details and a none value leave their keys out of the row.
Value settingRow(const char* title, const char* type, const char* details, Value value, const char* selectorName)
{
    Value row = Value::dictionary({ { "title", title }, { "type", type } });
    if (details)
        row.set("details", details);
    if (!value.isNone())
        row.set("value", std::move(value));
    row.set("selectorName", selectorName);
    return row;
}

// Callers set keys on the returned Value and then ask the session to write, so it has to be the
// session's own dictionary and not a detached copy. That is why a missing one is created and
// handed to the session first.
Value settings()
{
    auto& session = QXSessionState::shared();
    Value configuration = session.userConfigurationDic();
    if (!configuration.isDictionary()) {
        configuration = Value::dictionary();
        session.setUserConfigurationDic(configuration);
    }
    return configuration;
}

} // namespace

QXSettingViewController::QXSettingViewController() = default;
QXSettingViewController::~QXSettingViewController() = default;

void QXSettingViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    ownBarWithTable(*this);
    // createUI hangs the footer on the table that tableView() returns and leaves it off when there
    // is none, so the table must exist by now.
    createUI();
    setIsNeedCancelAllRequest(*this, false);
    setAnimationForTabBar(*this, false);
}

void QXSettingViewController::viewDidAppear(bool animated)
{
    // Read ahead of the base call, so that it holds the state from before the base class handles
    // this appearance.
    bool first = isPresented(*this);
    ViewController::viewDidAppear(animated);
    // Coming back from a pushed page keeps the existing rows and cells; the rows are built again
    // only if the list is not there.
    if (!first && dataSourceArray(*this).isArray())
        return;
    initData();
    if (auto table = tableView(*this))
        table->reloadData();
}

void QXSettingViewController::initData()
{
    Value sections = Value::array();
    sections.append(Value::array({ settingRow("版本信息", "next", "respons", Value(), "showVersionMessage") }));
    sections.append(Value::array({
        settingRow("下载管理", "next", "respons", Value(), "showDownloadManager"),
        settingRow("同时下载任务数", "stepper", nullptr, Value(maxDownloadingCountKey), "onStepperValueChange:"),
        settingRow("3G网络下继续下载", "switch", "101", Value("stillDownloadIn3G"), "onSwitchValueChange:"),
        settingRow("使用后台下载", "switch", "102", Value("downloadInBackground"), "onSwitchValueChange:"),
    }));
    sections.append(Value::array({ settingRow("清空缓存", "cache", "respons", Value(), "cleanCache") }));
    sections.append(Value::array({ settingRow("修改登录密码", "next", "respons", Value(), "modifyPassword") }));
    Value extendInfo = QXSessionState::shared().extendInfo();
    // Without extended information the section is left out, giving four sections instead of five,
    // so that no empty group appears.
    if (extendInfo.isArray() && extendInfo.count() > 0) {
        Value extra = Value::array();
        for (size_t i = 0; i < extendInfo.count(); ++i) {
            Value title = extendInfo.at(i).get("Title");
            // The row keeps its item's position, so a tap on the third row passes 2 to
            // showExtendInfo.
            extra.append(settingRow(title.isString() ? title.asString().c_str() : "", "next", "respons", Value(static_cast<int64_t>(i)), "showExtendInfo:"));
        }
        sections.append(extra);
    }
    setDataSourceArray(*this, sections);
}

void QXSettingViewController::createUI()
{
    double width = Screen::mainScreen().size().width;
    view()->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1));
    auto footer = std::make_shared<View>(Rect(0, 0, width, 90));
    footer->setBackgroundColor(Color::clearColor());
    // The lines touch the button without overlapping it: the first covers 29.5 to 30, where the
    // button begins, and the second starts at 75, where its 45 points end.
    for (double y : { 29.5, 75.0 }) {
        auto line = std::make_shared<View>(Rect(0, y, width, 0.5));
        line->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1));
        footer->addSubview(line);
    }
    // The screen holds this button, so a handler that held the screen strongly would keep both
    // alive for good.
    m_logOutButton = QXUIFactory::buttonWithFrame(Rect(0, 30, width, 45), { .backgroundColor = Color::whiteColor(), .title = "安全退出", .titleFont = Font::systemFontOfSize(16), .titleColor = QXColorMaker::redFF3B30WithAlpha(1), .disabledColor = QXColorMaker::redFF3B30WithAlpha(1) }, this,
        qx::weakLambda(this, [](QXSettingViewController& self, Control&) { self.logOutButtonClicked(); }));
    footer->addSubview(m_logOutButton);
    if (auto table = tableView(*this))
        table->setTableFooterView(footer);
}

Value QXSettingViewController::rowAt(const IndexPath& indexPath) const
{
    Value sections = dataSourceArray(*this);
    // An index path outside the current list gives an empty Value instead of a read past the end.
    if (!sections.isArray() || indexPath.section < 0 || static_cast<size_t>(indexPath.section) >= sections.count())
        return Value();
    Value rows = sections.at(static_cast<size_t>(indexPath.section));
    if (!rows.isArray() || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= rows.count())
        return Value();
    return rows.at(static_cast<size_t>(indexPath.row));
}

void QXSettingViewController::push(std::shared_ptr<ViewController> screen)
{
    // Outside a navigation controller nothing opens and the new page is simply released.
    if (auto* navigation = navigationController())
        navigation->pushViewController(std::move(screen), true);
}

void QXSettingViewController::showVersionMessage()
{
    auto page = std::make_shared<QXWebViewController>();
    page->setTitle("版本信息");
    std::string path = Bundle::mainBundle().pathForResource("VersionMessage", "html");
    page->setUrl(Value(path.empty() ? std::string() : "file://" + path));
    push(page);
}

void QXSettingViewController::showDownloadManager()
{
    push(std::make_shared<QXDownloadManagerViewController>());
}

void QXSettingViewController::onStepperValueChange(Control& control)
{
    auto* stepper = dynamic_cast<Stepper*>(&control);
    if (!stepper)
        return;
    // Rounding guards against a floating-point value just under a whole number: 2.9999 becomes 3,
    // where a bare cast would give 2.
    int64_t count = static_cast<int64_t>(std::lround(stepper->value()));
    settings().set(maxDownloadingCountKey, Value(count));
    QXSessionState::shared().writeUserConfiguration();
    // The stored number alone does not reach the running download manager, so it is told
    // separately.
    QXFilesDownloadManage::sharedFilesDownloadManage()->setMaxCount(count);
    // The count is also part of the row's title, which is composed again from the stored number
    // when the table reloads.
    if (auto table = tableView(*this))
        table->reloadData();
}

void QXSettingViewController::onSwitchValueChange(Control& control)
{
    auto* toggle = dynamic_cast<Switch*>(&control);
    if (!toggle)
        return;
    // These keys must match the "value" entries of the switch rows, since the cell reads its first
    // state by those. An unknown tag writes nothing.
    const char* key = toggle->tag() == stillDownloadIn3GTag ? "stillDownloadIn3G" : toggle->tag() == downloadInBackgroundTag ? "downloadInBackground" : nullptr;
    if (!key)
        return;
    settings().set(key, Value(toggle->isOn()));
    QXSessionState::shared().writeUserConfiguration();
}

void QXSettingViewController::showExtendInfo(const Value& index)
{
    Value extendInfo = QXSessionState::shared().extendInfo();
    // The list is fetched afresh and may be shorter than when the rows were built, so the stored
    // index is checked again.
    if (!extendInfo.isArray() || index.integerValue() < 0 || static_cast<size_t>(index.integerValue()) >= extendInfo.count())
        return;
    Value item = extendInfo.at(static_cast<size_t>(index.integerValue()));
    auto page = std::make_shared<QXWebViewController>();
    page->setTitle(item.get("Title").isString() ? item.get("Title").asString() : std::string());
    page->setUrl(item.get("Url"));
    push(page);
}

void QXSettingViewController::cleanCache()
{
    auto alert = QXAlertView::initWithTitle(Value("温馨提示"), Value(cleanQuestion), Value("取消"), Value("确定"));
    alert->setClickedButtonAtIndexBlock(qx::weakLambda(this, [](QXSettingViewController& self, int64_t index) {
        // Only index 1, the confirming button, goes on; other answers leave the cache untouched.
        if (index != 1)
            return;
        if (!QXUserCache::clean()) {
            QXProgressHUD::alertWithTitle(Value(cleanRefusedTitle), Value(cleanRefusedMessage));
            return;
        }
        // Reloading makes the cache row ask for its size again, so its title shows the size after
        // the cleaning.
        if (auto table = tableView(self))
            table->reloadData();
        QXProgressHUD::hudCompleteWithTitle(Value("清理完成！"));
    }));
    alert->show();
}

void QXSettingViewController::modifyPassword()
{
    auto editor = std::make_shared<QXTextEditViewController>();
    editor->setTitle("修改登录密码");
    editor->setEditType(TextEditType::PasswordChange);
    push(editor);
}

void QXSettingViewController::logOutButtonClicked()
{
    auto sheet = std::make_shared<ActionSheet>(logOutQuestion, qx::sharedFrom(this),
        std::string("取消"), std::string("退出登录"));
    sheet->showInView(view().get());
}

void QXSettingViewController::actionSheetClickedButtonAtIndex(ActionSheet&, long buttonIndex)
{
    // Index 0 is the log-out button of the sheet; other indexes, cancelling among them, do
    // nothing.
    if (buttonIndex == 0)
        QXLogOut::logOut();
}

long QXSettingViewController::numberOfSectionsInTableView(TableView&)
{
    Value sections = dataSourceArray(*this);
    return sections.isArray() ? static_cast<long>(sections.count()) : 0;
}

long QXSettingViewController::tableViewNumberOfRowsInSection(TableView&, long section)
{
    Value sections = dataSourceArray(*this);
    if (!sections.isArray() || section < 0 || static_cast<size_t>(section) >= sections.count())
        return 0;
    return static_cast<long>(sections.at(static_cast<size_t>(section)).count());
}

std::optional<double> QXSettingViewController::tableViewHeightForRow(TableView&, const IndexPath&)
{
    // The cell's fixed frames depend on this height: 30-point controls sit at 7.5, which is (45 -
    // 30) / 2, and the bottom line at 44.5. Change them together.
    return 45;
}

std::optional<double> QXSettingViewController::tableViewHeightForHeaderInSection(TableView&, long)
{
    return 20;
}

std::shared_ptr<View> QXSettingViewController::tableViewViewForHeaderInSection(TableView&, long)
{
    // The height repeats the 20 given by tableViewHeightForHeaderInSection.
    auto header = std::make_shared<View>(Rect(0, 0, Screen::mainScreen().size().width, 20));
    header->setBackgroundColor(Color::clearColor());
    return header;
}

std::shared_ptr<TableViewCell> QXSettingViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    double width = Screen::mainScreen().size().width;
    Value configuration = settings();
    // Until a number is stored, the first cell drawn stores 1 and writes it; later cells find it
    // and skip the write.
    if (!configuration.get(maxDownloadingCountKey).isNumber()) {
        configuration.set(maxDownloadingCountKey, Value(int64_t(1)));
        QXSessionState::shared().writeUserConfiguration();
    }
    int64_t count = configuration.get(maxDownloadingCountKey).integerValue();
    Value row = rowAt(indexPath);
    std::string type = row.get("type").stringValue();
    std::string title = row.get("title").stringValue();

    // Each position has its own identifier, so a reused cell already carries the right control and
    // lines. Sections run from 0 to 4, so the first digit is the section: section 1, row 2 gives
    // "reuse12".
    std::string reuse = "reuse" + std::to_string(indexPath.section) + std::to_string(indexPath.row);
    auto cell = table.dequeueReusableCell(reuse);
    if (!cell) {
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, reuse);
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        cell->textLabel()->setFont(Font::systemFontOfSize(14));
        cell->textLabel()->setTextColor(QXColorMaker::gray171717WithAlpha(1));
        if (type == "next") {
            cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        } else if (type == "switch") {
            auto toggle = std::make_shared<Switch>(Rect(width - 60, 7.5, 60, 30));
            // The text "101" turns into the tag 101, by which onSwitchValueChange finds the key to
            // write.
            toggle->setTag(static_cast<int>(row.get("details").integerValue()));
            toggle->setOnTintColor(QXColorMaker::green009c63WithAlpha(1));
            // Set only when the cell is made; afterwards the user's own toggling keeps the switch
            // and the stored value in step.
            toggle->setOn(configuration.get(row.get("value").stringValue()).boolValue());
            toggle->addAction(ControlEventValueChanged, qx::weakLambda(this, [](QXSettingViewController& self, Control& sender) { self.onSwitchValueChange(sender); }));
            cell->contentView()->addSubview(toggle);
        } else if (type == "stepper") {
            auto stepper = std::make_shared<Stepper>(Rect(width - 105, 7.5, 105, 30));
            stepper->setTintColor(QXColorMaker::green009c63WithAlpha(1));
            stepper->setMinimumValue(1);
            stepper->setMaximumValue(4);
            stepper->setValue(static_cast<double>(count));
            stepper->addAction(ControlEventValueChanged, qx::weakLambda(this, [](QXSettingViewController& self, Control& sender) { self.onStepperValueChange(sender); }));
            cell->contentView()->addSubview(stepper);
        }
        long rows = tableViewNumberOfRowsInSection(table, indexPath.section);
        auto addLine = [&](double y) {
            auto line = std::make_shared<View>(Rect(0, y, width, 0.5));
            line->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1));
            cell->contentView()->addSubview(line);
        };
        // The first row draws the group's top edge and the last its bottom edge, so a group of one
        // row gets both and the rows between get neither.
        if (indexPath.row == 0)
            addLine(0);
        if (indexPath.row == rows - 1)
            addLine(44.5);
    }
    // Titles are set outside the creation block because the count and the cache size change while
    // the cell is reused.
    if (type == "stepper")
        cell->textLabel()->setText(title + " [ " + std::to_string(count) + " ]");
    else if (type == "cache")
        cell->textLabel()->setText(title + " [ " + QXUserCache::cacheSizeText() + " ]");
    else
        cell->textLabel()->setText(title);
    return cell;
}

void QXSettingViewController::tableViewDidSelectRow(TableView&, const IndexPath& indexPath)
{
    Value row = rowAt(indexPath);
    // Switch and stepper rows stop here, since their controls report changes through their own
    // actions.
    if (row.get("details").stringValue() != "respons")
        return;
    std::string selector = row.get("selectorName").stringValue();
    // Selector names are compared as plain text, so a new tappable row needs a branch here, or its
    // tap does nothing.
    if (selector == "showVersionMessage")
        showVersionMessage();
    else if (selector == "showDownloadManager")
        showDownloadManager();
    else if (selector == "cleanCache")
        cleanCache();
    else if (selector == "modifyPassword")
        modifyPassword();
    else if (selector == "showExtendInfo:")
        showExtendInfo(row.get("value"));
}
