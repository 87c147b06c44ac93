/*
 * Shows a list field as a button bar above a stack of line cards, and opens the screens that add,
 * delete, sum up or import lines. refreshWithFieldModel is the centre: it sets the buttons through
 * setFieldModel, lays out the cards and, during batch scanning, reopens the code reader. Scrolling
 * notifications move the bar between the cell's content view and the view holding the table, so
 * other code has to check the bar's superview before touching its place. Scanning runs as a loop
 * through openReader, the picker callback, the line screen and the next refresh, with its state
 * kept in the scanning members.
 */
#include "form/ui/subform/QXFormListFieldCell.h"

#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXSubFormCellModel.h"
#include "form/ui/QXFormScreenNotifications.h"
#include "form/ui/screen/QXFormDataRender.h"
#include "form/ui/subform/QXSubFormContentView.h"
#include "form/ui/subform/QXSubFormDataViewController.h"
#include "form/ui/subform/QXSubFormListViewController.h"
#include "form/ui/subform/QXSubFormSummary.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXLabel.h"
#include "foundation/QXScreenRegistry.h"
#include "net/QXSessionState.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/media/ZBarReaderResult.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <cstdio>

using namespace qx;

namespace {

std::string listCellText(const Value& value)
{
    // Null becomes empty text, so a missing caption does not show up as a printed null; other
    // values that are not strings use their description.
    if (value.isNoneOrNull())
        return {};
    return value.isString() ? value.stringValue() : value.description();
}


// The picture of a bar button: the name's number is the button's tag.
std::string imageName(const char* format, int number)
{
    char name[64];
    std::snprintf(name, sizeof name, format, number);
    return name;
}

void closeListReader(ViewController& reader, std::function<void()> then = nullptr)
{
    // The follow-up runs in the completion, after the reader has been dismissed, so it can present
    // another screen. It runs even when the reader no longer exists.
    reader.dismissViewControllerAnimated(true, qx::weakOrNull(&reader, [then](const std::shared_ptr<ViewController>& closed) {
        if (closed)
            closed->removeFromParentViewController();
        if (then)
            then();
    }));
}

} // namespace

QXFormListFieldCell::QXFormListFieldCell(TableViewCellStyle style, std::string reuseIdentifier)
    : QXBaseFormFieldTableViewCell(style, std::move(reuseIdentifier))
{
    setBackgroundColor(QXColorMaker::greenD6EFE2WithAlpha(1));
    setSelectionStyle(TableViewCellSelectionStyle::None);
    // The cell draws no caption or value column; the base's labels are never made.
    m_scrollObserver = NotificationCenter::defaultCenter().subscribe(QXFormScreenNotifications::tableViewScrolling, [this](const Notification&) { onTableViewScrolling(); });
}

QXFormListFieldCell::~QXFormListFieldCell()
{
    // A bar pinned in the holder view goes with its cell.
    if (m_headContentView && m_headContentView->superview().get() != contentView().get())
        m_headContentView->removeFromSuperview();
}

std::shared_ptr<View> QXFormListFieldCell::formDataRender() const
{
    // Null while the cell has no table or the table is in no view; callers have to check.
    auto table = formTableView();
    return table ? table->superview() : nullptr;
}

std::shared_ptr<View> QXFormListFieldCell::headContentView()
{
    if (!m_headContentView)
        buildBar();
    return m_headContentView;
}

std::shared_ptr<QXLabel> QXFormListFieldCell::titleLabel()
{
    // Building the bar is what creates the label, so it has to come before the return.
    headContentView();
    return m_titleLabel;
}

std::shared_ptr<QXLabel> QXFormListFieldCell::subTitleLabel()
{
    headContentView();
    return m_subTitleLabel;
}

std::shared_ptr<Button> QXFormListFieldCell::loadAllButton()
{
    if (!m_loadAllButton) {
        double W = Screen::mainScreen().bounds().width();
        m_loadAllButton = std::make_shared<Button>(Rect(5, 0, W - 10, 45));
        // The tag takes this button to its own case in onButtonClicked, which it shares with the
        // four bar buttons tagged 0 to 3.
        m_loadAllButton->setTag(loadAllTag);
        m_loadAllButton->setBackgroundColor(QXColorMaker::green7DB488WithAlpha(1));
        m_loadAllButton->setCornerRadius(5);
        m_loadAllButton->setBorderWidth(0);
        m_loadAllButton->setTitle("查看全部");
        m_loadAllButton->setTitleColor(Color::whiteColor());
        m_loadAllButton->titleLabel()->setFont(Font::systemFontOfSize(14));
        m_loadAllButton->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [](QXFormListFieldCell& self, Control& sender) { self.onButtonClicked(static_cast<Button&>(sender)); }));
    }
    return m_loadAllButton;
}

void QXFormListFieldCell::buildBar()
{
    double W = Screen::mainScreen().bounds().width();
    m_headContentView = std::make_shared<View>(Rect(0, 0, W, barHeight));
    m_headContentView->setBackgroundColor(QXColorMaker::greenE7FFF3WithAlpha(1));
    m_headContentView->setShadowColor(Color::blackColor());
    m_headContentView->setShadowOffset(Size(0, 3));
    m_headContentView->setShadowOpacity(0.1);
    m_headContentView->setShadowRadius(2);
    // onTableViewScrolling uses this tag to recognise a bar that another cell has already pinned
    // in the same holder.
    m_headContentView->setTag(pinnedBarTag);

    // The labels fill the top 20 points and the buttons the 40 below. On a screen 375 wide the
    // caption spans 70 to 305 and the count 305 to 365.
    m_titleLabel = std::make_shared<QXLabel>(Rect(70, 0, W - 140, 20));
    m_titleLabel->setFont(Font::systemFontOfSize(12));
    m_titleLabel->setTextColor(QXColorMaker::green3A6746WithAlpha(1));
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    m_titleLabel->setVerticalAlignment(2);
    m_headContentView->addSubview(m_titleLabel);

    m_subTitleLabel = std::make_shared<QXLabel>(Rect(W - 70, 0, 60, 20));
    m_subTitleLabel->setFont(Font::systemFontOfSize(10));
    m_subTitleLabel->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
    m_subTitleLabel->setTextAlignment(TextAlignment::Right);
    m_subTitleLabel->setVerticalAlignment(2);
    m_headContentView->addSubview(m_subTitleLabel);
    // The first picture's size sets the insets of all four buttons, so the pictures are expected
    // to be equally large.
    Size imageSize = ImageCatalog::named(imageName("icon_subform_action%d", 0)).size();
    for (int i = 0; i < 4; ++i) {
        // The width is a double, so the quarters are not rounded: at 375 wide, button 2 starts at
        // 187.5.
        auto button = std::make_shared<Button>(Rect(i * W / 4, 20, W / 4, 40));
        button->setTag(i);
        button->setImage(ImageCatalog::named(imageName("icon_subform_action%d", i)));
        button->setImage(ImageCatalog::named(imageName("icon_subform_action_enable%d", i)), ControlStateDisabled);
        // The insets shrink the content area to the picture's size and centre it: a picture 20
        // high gets 10 points above and below.
        double vertical = (40 - imageSize.height) / 2;
        double horizontal = (W / 4 - imageSize.width) / 2;
        button->setContentEdgeInsets(EdgeInsets(vertical, horizontal, vertical, horizontal));
        button->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [](QXFormListFieldCell& self, Control& sender) { self.onButtonClicked(static_cast<Button&>(sender)); }));
        m_headContentView->addSubview(button);
        // Kept in tag order, because setFieldModel enables the buttons by index.
        m_buttons.push_back(button);
    }
    contentView()->addSubview(m_headContentView);
}

void QXFormListFieldCell::setFieldModel(const std::shared_ptr<QXFormFieldCellModel>& field)
{
    QXBaseFormFieldTableViewCell::setFieldModel(field);
    // Makes sure the bar and its buttons exist before they are enabled below.
    headContentView();
    // Cells are reused, so items of the previous field or refresh must go before new ones are
    // added.
    m_menuItems.clear();
    bool flags[4] = { false, false, false, false };
    if (field) {
        // A field with a default value has its lines fixed: adding, batch deletion, scanning and
        // report picking all stay off.
        bool noDefault = !QXCommonUtil::checkNotNull(field->defaultValue());
        bool hasLines = field->subFormLineCount() > 0;
        if (field->myC() && noDefault) {
            flags[0] = true;
            if (field->enableCodeScan().boolValue()) {
                flags[3] = true;
                m_menuItems.push_back({ "批量扫描", "icon_menu_scan", qx::weakLambda(this, [](QXFormListFieldCell& self) { self.scanInput(); }) });
            }
            if (field->passiveValueKind() == QXPassiveValueType::ReportLines) {
                flags[3] = true;
                m_menuItems.push_back({ listCellText(field->reportPickDic().get("buttonName")), "icon_menu_input_report_data", qx::weakLambda(this, [](QXFormListFieldCell& self) { self.pickDataFromeReport(); }) });
            }
        }
        // With myD set but not myC, no default, three lines and no summaries, only this button is
        // enabled.
        flags[1] = (field->myD() || field->myC()) && noDefault && hasLines;
        // Summaries change nothing, so they depend neither on the rights nor on a default value.
        flags[2] = !field->countResultArray().empty() && hasLines;
    }
    for (size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setEnabled(flags[i]);
}

void QXFormListFieldCell::resetScanning()
{
    // All four members are cleared together; a leftover pending flag or field could open the
    // reader again after scanning has ended.
    m_isScaning = false;
    m_reopenPending = false;
    m_scanningField.reset();
    m_scannedLineScreen.reset();
}

void QXFormListFieldCell::refreshWithFieldModel(const std::shared_ptr<QXFormFieldCellModel>& field)
{
    // A cell reused for another field forgets the scanning of the field it showed before.
    if (m_isScaning && m_scanningField.lock() != field)
        resetScanning();
    setFieldModel(field);
    if (!field)
        return;
    double W = Screen::mainScreen().bounds().width();
    // A hidden field keeps its cell but takes up no height.
    setFrame(Rect(0, 0, W, field->isHidde() ? 0 : field->height()));
    auto bar = headContentView();
    // A pinned bar lives in the holder view and is left alone there.
    if (bar->superview().get() == contentView().get())
        contentView()->bringSubviewToFront(bar.get());
    m_titleLabel->setText(listCellText(field->realCaption()));
    m_subTitleLabel->setText("共" + std::to_string(field->totalSubFormLines()) + "条");

    // Cards leave the view but stay in the vector for the next refresh. After 25 lines there are
    // 20 cards; a refresh with 3 lines shows three of them and keeps the rest.
    for (auto& card : m_subFormContentViews)
        card->removeFromSuperview();
    auto loadAll = loadAllButton();
    loadAll->removeFromSuperview();
    size_t lineCount = field->subFormLineCount();
    while (m_subFormContentViews.size() < lineCount && m_subFormContentViews.size() < maximumCards)
        m_subFormContentViews.push_back(std::make_shared<QXSubFormContentView>());

    double y = 75;
    size_t placed = 0;
    for (size_t i = 0; i < lineCount; ++i) {
        auto line = field->subFormLineAt(i);
        // Deleted lines stand at the end of the list.
        if (!line || line->isDeleted())
            break;
        // Reached only when a further kept line follows the twentieth card, so exactly twenty kept
        // lines, even with deleted ones after them, show no button.
        if (placed == maximumCards) {
            loadAll->setFrame(Rect(5, y - 5, W - 10, 45));
            contentView()->addSubview(loadAll);
            break;
        }
        auto& card = m_subFormContentViews[placed++];
        card->setFrame(Rect(5, y, W - 10, line->height()));
        card->setSubFormModel(line);
        card->setFatherFieldModel(field);
        contentView()->addSubview(card);
        y += line->height() + 10;
    }
    if (bar->superview().get() == contentView().get())
        contentView()->bringSubviewToFront(bar.get());

    // The refresh after the line screen has closed continues the scanning loop. The flag is
    // cleared first so that further refreshes do not open a second reader.
    if (m_isScaning && m_reopenPending && scannedLineScreenClosed()) {
        m_reopenPending = false;
        openReader();
    }
}

bool QXFormListFieldCell::scannedLineScreenClosed() const
{
    auto screen = m_scannedLineScreen.lock();
    if (!screen)
        return true;
    // A screen that still exists counts as closed only once its view was loaded and has left the
    // window. One whose view is not loaded yet is still on its way in, so the reader must wait.
    auto view = screen->viewIfLoaded();
    return view && !view->window() && !screen->isBeingPresented();
}

void QXFormListFieldCell::onButtonClicked(Button& sender)
{
    // Holds the button until its interaction is switched back on at the end, even if a case causes
    // the cell to let go of it.
    auto protect = sender.shared_from_this();
    // Blocks further taps on this button while its case runs.
    sender.setUserInteractionEnabled(false);
    auto field = fieldModel();
    auto current = QXSessionState::shared().currentViewController();
    if (field && current) {
        std::string caption = listCellText(field->caption());
        switch (sender.tag()) {
        case 0: {
            auto screen = std::make_shared<QXSubFormDataViewController>();
            screen->setFatherFieldModel(field);
            current->presentViewController(screen, true);
            break;
        }
        case 1: {
            auto list = std::make_shared<QXSubFormListViewController>();
            list->setTitle("新建" + caption);
            list->setFatherFieldModel(field);
            // Tells the list to work as batch deletion; the same screen opened by the load-all
            // button does not set this.
            list->setIsDeleting(true);
            current->presentViewController(list, true);
            break;
        }
        case 2: {
            auto summary = std::make_shared<QXSubFormSummary>();
            summary->setListFieldModel(field);
            // The current screen's picture serves as background and the summary appears without
            // animation, so it seems to lie over the form.
            summary->setBackgroundImage(QXCommonUtil::imageWithViewPrintScreen(current->view().get()));
            current->presentViewController(summary, false);
            break;
        }
        case 3: {
            auto window = QXSessionState::shared().window();
            // The session's window is preferred and the cell's own is the fallback; without
            // either, no menu is shown.
            View* host = window ? static_cast<View*>(window.get()) : static_cast<View*>(this->window());
            if (host && !m_menuItems.empty()) {
                // The anchor has to be in the host's coordinates. A button spanning x 300 to 400
                // gives a zero-width anchor at x 335, starting 11 points below the button's top.
                Rect frame = sender.convertRectTo(sender.bounds(), host);
                PopupMenu::showMenuInView(*host, Rect(frame.midX() - 15, frame.y() + 11, 0, 30), m_menuItems);
            }
            break;
        }
        case loadAllTag: {
            auto list = std::make_shared<QXSubFormListViewController>();
            list->setTitle("新建" + caption);
            list->setFatherFieldModel(field);
            // The processor is passed on only when the table's holder really is a form render;
            // otherwise the list opens without one.
            if (auto render = std::dynamic_pointer_cast<QXFormDataRender>(formDataRender()))
                list->setDataProcessor(render->dataProcessor());
            current->presentViewController(list, true);
            break;
        }
        default:
            break;
        }
    }
    sender.setUserInteractionEnabled(true);
}

void QXFormListFieldCell::openReader()
{
    auto current = QXSessionState::shared().currentViewController();
    if (!current)
        return;
    // The cell hands itself over as delegate, so a scan or a cancel comes back through the two
    // picker callbacks below.
    QXScreenRegistry::openCodeReader(*current, true, qx::sharedFrom(this));
}

void QXFormListFieldCell::scanInput()
{
    m_isScaning = true;
    m_reopenPending = false;
    // Remembered so that a refresh with another field can tell that the cell has moved on and end
    // the scanning.
    m_scanningField = fieldModel();
    openReader();
}

void QXFormListFieldCell::imagePickerControllerDidFinishPickingMediaWithInfo(ViewController& reader, const ZBarReaderInfo& info)
{
    QXScreenRegistry::stopCodeReaderAnimation();
    std::string text = ZBarReaderResult::textOfFirstSymbol(info);
    // Nothing readable was found: the reader stays open and the scanning state is unchanged.
    if (text.empty())
        return;
    closeListReader(reader, qx::weakLambda(this, [text](QXFormListFieldCell& self) {
        auto field = self.m_scanningField.lock();
        auto current = QXSessionState::shared().currentViewController();
        // The field may have gone, or scanning may have been reset, while the reader was closing;
        // then the loop ends here.
        if (!field || !current) {
            self.resetScanning();
            return;
        }
        auto screen = std::make_shared<QXSubFormDataViewController>();
        screen->setFatherFieldModel(field);
        screen->setScanValue(text);
        self.m_isScaning = true;
        self.m_reopenPending = true;
        // Stored before presenting: with no screen remembered, scannedLineScreenClosed would
        // answer true and a refresh in between would reopen the reader at once.
        self.m_scannedLineScreen = screen;
        current->presentViewController(screen, true);
    }));
}

void QXFormListFieldCell::imagePickerControllerDidCancel(ViewController& reader)
{
    QXScreenRegistry::stopCodeReaderAnimation();
    // Cancelling ends the loop; the state is cleared before the reader closes, so a refresh during
    // the dismissal cannot open it again.
    resetScanning();
    closeListReader(reader);
}

void QXFormListFieldCell::pickDataFromeReport()
{
    auto field = fieldModel();
    auto current = QXSessionState::shared().currentViewController();
    if (!field || !current)
        return;
    std::shared_ptr<QXFormDataProcessor> processor;
    // The processor stays null when the holder is not a form render, and the pick screen is opened
    // all the same.
    if (auto render = std::dynamic_pointer_cast<QXFormDataRender>(formDataRender()))
        processor = render->dataProcessor();
    QXScreenRegistry::openReportPick(*current, field->reportPickDic().get("buttonName"), field->reportPickDic().get("reportTplId"), processor, field);
}

void QXFormListFieldCell::onTableViewScrolling()
{
    auto field = fieldModel();
    if (!field || field->isHidde() || !m_headContentView)
        return;
    auto bar = m_headContentView;
    bool inCell = bar->superview().get() == contentView().get() || bar->superview().get() == this;
    // The menu was placed relative to a button that is now moving with the table.
    if (inCell)
        PopupMenu::dismissMenu();
    auto table = formTableView();
    auto holder = formDataRender();
    if (!table || !holder)
        return;
    // Only a cell the table shows takes part; a cell waiting for reuse has no place.
    if (!superview()) {
        // Takes a pinned bar back into the cell, so that it does not stay over the table without
        // its cell.
        if (!inCell) {
            contentView()->addSubview(bar);
            bar->setFrame(Rect(0, 0, Screen::mainScreen().bounds().width(), barHeight));
        }
        return;
    }
    double W = Screen::mainScreen().bounds().width();
    Rect cellFrame = convertRectTo(bounds(), table.get());
    double T = cellFrame.y();
    double H = cellFrame.height();
    double Y = table->contentOffset().y;
    // T and Y are both in the table's content coordinates. With T 500 and H 400 the bar is pinned
    // while Y lies between 470 and 900, so pinning starts 30 points before the cell's top reaches
    // the table's top.
    bool pinned = T < Y + 30 && Y < T + H;
    if (pinned) {
        if (inCell) {
            // Another cell's bar is still pinned on top; this bar waits in its cell until a later
            // scroll finds that one gone.
            auto& siblings = holder->subviews();
            if (!siblings.empty() && siblings.back()->tag() == pinnedBarTag && siblings.back() != bar)
                return;
            holder->addSubview(bar);
        }
        // With T 500 and H 400: at Y 480 the bar sits at 20, level with the cell's top; at Y 600
        // it sits at 0; at Y 870 the next line gives 840 - 870 = -30, so the cell's end pushes the
        // bar out upwards.
        double y = T > Y ? T - Y : 0;
        if (Y > T + H - barHeight)
            y = (T + H - barHeight) - Y;
        bar->setFrame(Rect(0, y, W, barHeight));
    } else if (!inCell) {
        // Out of the pinning range, the bar returns to the top of its own cell and scrolls with it
        // again.
        contentView()->addSubview(bar);
        bar->setFrame(Rect(0, 0, W, barHeight));
    }
}
