/*
 * Opens one of three editors over a host view for a condition row and hands the result to a stored
 * writer. editCondition keeps the writer, then shows a text input, a choice list or a date window,
 * each above a fresh cover. A chosen row or a confirmed date is written and the edit then ends,
 * while typed text waits for a call to writeText. The views are made on first use and kept, so an
 * edit must reset what the last one left in them. endEdit takes down whatever is open and also
 * runs when nothing is.
 */
#include "report/query/ReportQueryEditors.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXUIFactory.h"
#include "platform/base/Date.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Font.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

#include <algorithm>

using namespace qx;

namespace {

constexpr const char* choiceCellIdentifier = "reusePaoCell";

// A null value gives an empty text, so neither the field nor a choice row shows the description of
// a null.
std::string textOf(const Value& value)
{
    return QXCommonUtil::checkNotNull(value) ? value.description() : std::string();
}

// An entry is a plain value or a dictionary shown by its "Name": the text "A" and a dictionary
// whose "Name" is "A" both give "A".
std::string entryText(const Value& entry)
{
    return textOf(entry.isDictionary() ? entry.get("Name") : entry);
}

} // namespace

std::shared_ptr<ReportQueryEditors> ReportQueryEditors::create(Options options)
{
    // Callers get a shared_ptr from the start because the methods below use shared_from_this,
    // which needs an existing shared owner.
    return std::shared_ptr<ReportQueryEditors>(new ReportQueryEditors(std::move(options)));
}

ReportQueryEditors::ReportQueryEditors(Options options)
    : m_options(std::move(options))
{
}

ReportQueryEditors::~ReportQueryEditors() = default;

// The view is asked for on each use and not kept, so a panel that has gone can answer null; the
// methods that open an editor then return without showing it.
std::shared_ptr<View> ReportQueryEditors::host() const
{
    return m_options.host ? m_options.host() : nullptr;
}

double ReportQueryEditors::width() const
{
    auto view = host();
    return view ? view->bounds().size.width : 0;
}

std::shared_ptr<TableView> ReportQueryEditors::selectMenuView()
{
    if (!m_selectMenuView) {
        auto self = shared_from_this();
        m_selectMenuView = std::make_shared<TableView>(Rect(), TableViewStyle::Plain);
        m_selectMenuView->setBackgroundColor(Color::whiteColor());
        m_selectMenuView->setSeparatorStyle(TableViewCellSeparatorStyle::None);
        m_selectMenuView->setCornerRadius(0.5);
        m_selectMenuView->setBorderWidth(0.5);
        m_selectMenuView->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(1));
        // The list grows from zero height when it opens; clipping keeps its rows from being drawn
        // outside the frame meanwhile.
        m_selectMenuView->setClipsToBounds(true);
        m_selectMenuView->setDataSource(self);
        m_selectMenuView->setTableDelegate(self);
        m_selectMenuView->registerCell(choiceCellIdentifier, [](const std::string& identifier) {
            auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, identifier);
            cell->textLabel()->setFont(Font::systemFontOfSize(14));
            cell->textLabel()->setTextColor(Color::fromRGB255(104, 104, 104));
            cell->setSelectionStyle(TableViewCellSelectionStyle::None);
            cell->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(1));
            cell->setBorderWidth(0.25);
            return cell;
        });
    }
    return m_selectMenuView;
}

std::shared_ptr<View> ReportQueryEditors::inputWindow()
{
    if (!m_inputWindow) {
        // The label takes 5 to 30 and the field 30 to 58 of the 60 high window. The origin is
        // provisional, as showTextInput sets the real top.
        m_inputWindow = std::make_shared<View>(Rect(0, 0, width(), inputHeight));
        m_inputWindow->setBackgroundColor(Color::whiteColor());
        m_inputWindow->addSubview(inputDeclareLabel());
        m_inputWindow->addSubview(inputTextField());
    }
    return m_inputWindow;
}

std::shared_ptr<Label> ReportQueryEditors::inputDeclareLabel()
{
    if (!m_inputDeclareLabel) {
        double inset = m_options.labelInset;
        // The inset counts on both sides: a width of 320 with an inset of 10 leaves a label 300
        // wide.
        m_inputDeclareLabel = std::make_shared<Label>(Rect(inset, 5, width() - 2 * inset, 25));
        m_inputDeclareLabel->setBackgroundColor(Color::clearColor());
        m_inputDeclareLabel->setFont(Font::systemFontOfSize(14));
        m_inputDeclareLabel->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    }
    return m_inputDeclareLabel;
}

std::shared_ptr<TextField> ReportQueryEditors::inputTextField()
{
    if (!m_inputTextField) {
        double inset = m_options.fieldInset;
        m_inputTextField = QXUIFactory::textFieldWithFrame(Rect(inset, 30, width() - 2 * inset, 28), "");
        m_inputTextField->setTag(valueInputTag);
        if (m_options.returnKey) {
            // The delegate also brings textFieldShouldBeginEditing, where the keyboard
            // subscription is made, so inputClosesWithKeyboard depends on this branch too unless a
            // panel sets the delegate itself.
            m_inputTextField->setDelegate(shared_from_this());
            // The return key also takes an empty text: it sets a condition back to its default and
            // saves a query under its default title.
            m_inputTextField->setEnablesReturnKeyAutomatically(false);
        }
    }
    return m_inputTextField;
}

std::shared_ptr<View> ReportQueryEditors::dateSelectWindow()
{
    if (!m_dateSelectWindow) {
        double windowWidth = width();
        // The 30 high button strip and the 216 high picker below it add up to dateWindowHeight,
        // 246; changing one means changing the others.
        m_dateSelectWindow = std::make_shared<View>(Rect(0, 0, windowWidth, dateWindowHeight));
        m_dateSelectWindow->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1));
        m_dateSelectWindow->addSubview(datePicker());
        auto button = [&](const Rect& frame, const char* title, void (ReportQueryEditors::*action)()) {
            // The button lives in a window this object owns, so its action holds the object
            // weakly; a strong hold would form a cycle and keep both alive.
            return QXUIFactory::buttonWithFrame(frame, { .title = title, .titleFont = Font::systemFontOfSize(16), .titleColor = QXColorMaker::gray171717WithAlpha(1), .disabledColor = QXColorMaker::grayA3A3A3WithAlpha(1) }, this,
                qx::weakLambda(this, [action](ReportQueryEditors& self, Control&) { (self.*action)(); }));
        };
        m_dateSelectWindow->addSubview(button(Rect(0, 0, 80, 30), "取消", &ReportQueryEditors::cancelSelectDate));
        m_dateSelectWindow->addSubview(button(Rect(windowWidth - 80, 0, 80, 30), "确定", &ReportQueryEditors::selectDateDone));
    }
    return m_dateSelectWindow;
}

std::shared_ptr<DatePicker> ReportQueryEditors::datePicker()
{
    if (!m_datePicker) {
        m_datePicker = std::make_shared<DatePicker>(Rect(0, 30, width(), 216));
        m_datePicker->setBackgroundColor(Color::whiteColor());
        m_datePicker->setDatePickerMode(DatePickerMode::Date);
        m_datePicker->setDate(Date::now().startOfDay());
    }
    return m_datePicker;
}

// The cover has no field of its own but is found through its tap recogniser, so it counts as
// present just while m_tap is set and attached to a view.
std::shared_ptr<View> ReportQueryEditors::coverView() const
{
    if (!m_tap || !m_tap->view())
        return nullptr;
    return m_tap->view()->shared_from_this();
}

void ReportQueryEditors::editCondition(const std::shared_ptr<View>& control, const std::string& headerName, const Value& oldValue, int editType,
    const Value& choices, Writer writer)
{
    // Stored before any editor opens, so a result goes to the row that asked last. An unknown edit
    // type replaces the writer too, though it opens nothing.
    m_writer = std::move(writer);
    switch (editType) {
    case EditText: {
        auto field = inputTextField();
        // The field is shared by all text edits, so text, tag and placeholder are set anew to
        // clear what the previous use left.
        field->setText(textOf(oldValue));
        field->setTag(valueInputTag);
        field->setPlaceholder("");
        showTextInput("请输入 " + headerName);
        return;
    }
    case EditChoice: {
        // This block is stored in m_choiceBlock of the same object, so it holds the object weakly
        // to avoid keeping it alive through itself.
        showChoices(control, choices, qx::weakLambda(this, [](ReportQueryEditors& self, long, const std::string& text) {
            if (!self.m_writer)
                return;
            // The code is looked up by the chosen label for every choice, whether or not it is an
            // operator; without a lookup block the writer gets a null value.
            Value code = self.m_options.operatorCode ? self.m_options.operatorCode(text) : Value();
            // The call goes through a copy, because a writer that starts another edit replaces
            // m_writer while it is still running.
            auto write = self.m_writer;
            write(Value(text), code);
        }));
        return;
    }
    case EditDate:
        showDatePicker(oldValue);
        return;
    default:
        return;
    }
}

void ReportQueryEditors::showChoices(const std::shared_ptr<View>& anchor, const Value& choices, ChoiceBlock block)
{
    // The choices and the block are replaced before the checks below, so a call that opens nothing
    // still changes what choices() and chooseRow work on.
    m_choices = choices;
    m_choiceBlock = std::move(block);
    auto host = this->host();
    if (!host || !anchor || !choices.isArray() || choices.empty())
        return;
    double wantedHeight = choiceRowHeight * static_cast<double>(choices.count());
    // A view's frame is given in its superview's coordinates, so the conversion starts from the
    // superview and not from the anchor.
    Rect rect = host->convertRectFrom(anchor->frame(), anchor->superview().get());
    double x = rect.origin.x;
    double y = rect.origin.y;
    double anchorWidth = rect.size.width;
    double height = rect.size.height;
    // Example with the default margins: in a host 600 high, an anchor at y 400 and 40 high has 600
    // - 400 - 40 - 55 = 105 below and 400 - 5 = 395 above, so the list rises. Five choices want
    // 200 and get it, covering 200 to 400. Where the wanted height exceeds the room, the list is
    // cut to the room and scrolls.
    double roomBelow = host->bounds().size.height - y - height - m_options.menuBottomMargin;
    double roomAbove = y - m_options.menuTopMargin;
    auto list = selectMenuView();
    Rect finalFrame;
    if (roomBelow > roomAbove) {
        list->setFrame(Rect(x, y + height, anchorWidth, 0));
        finalFrame = Rect(x, y + height, anchorWidth, std::min(wantedHeight, roomBelow));
    } else {
        double shown = std::min(wantedHeight, roomAbove);
        // Starts flat on the anchor's top edge; as y falls by the same amount as the height grows,
        // the lower edge stays put during the animation.
        list->setFrame(Rect(x, y, anchorWidth, 0));
        finalFrame = Rect(x, y - shown, anchorWidth, shown);
    }
    // The list is reused between edits, so the old rows and the old scroll position must go before
    // it is shown.
    list->reloadData();
    list->setContentOffset(Point(0, 0));
    // The cover goes in before the list so that it lies underneath; added afterwards it would take
    // the taps meant for the rows.
    addCoverViewWithBackgroundColor(Color::clearColor());
    host->addSubview(list);
    std::weak_ptr<TableView> weakList = list;
    View::animate(
        choiceListDuration, [list, finalFrame] { list->setFrame(finalFrame); }, qx::weakLambda(weakList, [](TableView& list, bool) {
        // The rows are placed for the list's final height once it has grown to it.
        list.reloadData();
        list.layoutIfNeeded();
}));
}

// The texts are in row order, so an index into them can be passed to chooseRow. Choices that are
// no array give no texts.
std::vector<std::string> ReportQueryEditors::choiceTexts() const
{
    std::vector<std::string> texts;
    if (m_choices.isArray()) {
        for (auto& entry : m_choices.items())
            texts.push_back(entryText(entry));
    }
    return texts;
}

void ReportQueryEditors::chooseRow(long row)
{
    // A row outside the list is ignored and the edit stays open.
    if (!m_choices.isArray() || row < 0 || static_cast<size_t>(row) >= m_choices.count())
        return;
    // The text is taken before the block runs, since the block may call showChoices and replace
    // m_choices; the copy of the block below guards against the same.
    std::string text = entryText(m_choices.items()[static_cast<size_t>(row)]);
    if (auto block = m_choiceBlock)
        block(row, text);
    // This runs after the block, so an editor that the block itself opened would be taken down
    // again here.
    endEdit();
}

// The cover must precede the window to lie below it, and the field asks for focus once its window
// is in the host. The inputShown block comes last, so it receives the final frame.
void ReportQueryEditors::showTextInput(const std::string& declaration)
{
    auto host = this->host();
    if (!host)
        return;
    inputDeclareLabel()->setText(declaration);
    addCoverViewWithBackgroundColor(QXColorMaker::gray171717WithAlpha(0.5));
    auto window = inputWindow();
    double top = m_options.inputTop ? m_options.inputTop() : 0;
    // Position and width are set on every showing, because the window is kept and the host may
    // have changed size; the height stays as it was made.
    window->setFrame(Rect(0, top, width(), window->frame().size.height));
    host->addSubview(window);
    inputTextField()->becomeFirstResponder();
    if (auto shown = m_options.inputShown)
        shown(window->frame());
}

// Writes without ending the edit, so the caller closes the input with endEdit. An empty text is
// passed on as it is, and the operator code is null.
void ReportQueryEditors::writeText()
{
    if (auto write = m_writer)
        write(Value(inputTextField()->text()), Value());
}

void ReportQueryEditors::showDatePicker(const Value& oldValue)
{
    auto host = this->host();
    if (!host)
        return;
    // A date condition names a day: the picker opens on the old day, or today when the old value
    // is no day, at midnight. The clock's time would leave out the day's earlier records.
    auto picker = datePicker();
    auto parsed = QXCommonUtil::dateFromString(textOf(oldValue), "yyyy-MM-dd");
    picker->setDate(parsed ? parsed->startOfDay() : Date::now().startOfDay());
    addCoverViewWithBackgroundColor(QXColorMaker::gray171717WithAlpha(0.5));
    auto window = dateSelectWindow();
    // The window stands on the host's bottom edge: in a host 600 high its top is 600 - 246 = 354.
    window->setFrame(Rect(0, host->bounds().size.height - window->frame().size.height, width(), window->frame().size.height));
    host->addSubview(window);
}

// The chosen day is written with a midnight time: 4 May 2023 becomes "2023-05-04T00:00:00". If the
// date cannot be formatted, nothing is written, but the edit ends all the same.
void ReportQueryEditors::selectDateDone()
{
    Date date = datePicker()->date();
    std::optional<std::string> written;
    if (auto day = QXCommonUtil::stringFromDate(date, "yyyy-MM-dd"))
        written = *day + "T00:00:00";
    if (auto write = m_writer; write && written)
        write(Value(*written), Value());
    endEdit();
}

// Ends the edit without calling the writer, so the condition keeps its old value.
void ReportQueryEditors::cancelSelectDate()
{
    endEdit();
}

void ReportQueryEditors::addCoverViewWithBackgroundColor(const Color& color)
{
    auto host = this->host();
    if (!host)
        return;
    // Taking the old cover away first leaves at most one in place, even when an editor opens while
    // another is still up.
    removeCover();
    auto cover = std::make_shared<View>(host->bounds());
    cover->setBackgroundColor(color);
    m_tap = std::make_shared<TapGestureRecognizer>();
    // The recogniser is given no action: a tap is noticed through the delegate call
    // gestureRecognizerShouldBegin, so the delegate is what makes the cover respond.
    m_tap->setDelegate(shared_from_this());
    cover->addGestureRecognizer(m_tap);
    host->addSubview(cover);
}

// Serves as the tap handler itself, before the recogniser has begun. With a coverTapped block set,
// ending the edit is left to that block. Either way the cover may be removed during this call,
// which is why removeCover keeps it alive.
bool ReportQueryEditors::gestureRecognizerShouldBegin(GestureRecognizer&)
{
    if (auto tapped = m_options.coverTapped)
        tapped();
    else
        endEdit();
    return true;
}

void ReportQueryEditors::removeCover()
{
    // The cover is looked up through m_tap, so this must come before m_tap is moved away below.
    if (auto cover = coverView()) {
        m_retiredCover = cover;
        cover->removeFromSuperview();
    }
    if (m_tap) {
        // The retired recogniser outlives its cover's removal; without a delegate it can no longer
        // end a later edit.
        m_tap->setDelegate({});
        m_retiredTap = std::move(m_tap);
    }
}

// May run repeatedly or with nothing open: each step tolerates a missing view, though editEnded
// runs every time. The members are tested directly because their accessors would create the views
// just to remove them.
void ReportQueryEditors::endEdit()
{
    removeCover();
    // Giving up focus can hide the keyboard and so lead into onKeyboardHide, which repeats the
    // cover and window removal; both do nothing the second time.
    if (m_inputTextField)
        m_inputTextField->resignFirstResponder();
    closeInputWindow();
    if (m_selectMenuView)
        m_selectMenuView->removeFromSuperview();
    if (m_dateSelectWindow)
        m_dateSelectWindow->removeFromSuperview();
    if (auto ended = m_options.editEnded)
        ended();
}

void ReportQueryEditors::closeInputWindow()
{
    // The superview test makes inputClosed run once per showing, whether endEdit or the keyboard
    // closes the window first.
    if (!m_inputWindow || !m_inputWindow->superview())
        return;
    m_inputWindow->removeFromSuperview();
    if (auto closed = m_options.inputClosed)
        closed();
}

// Closes the text input and its cover without running editEnded, unlike endEdit. The subscription
// is given up too, and textFieldShouldBeginEditing makes another when it finds none held.
void ReportQueryEditors::onKeyboardHide()
{
    closeInputWindow();
    removeCover();
    m_keyboardHide.cancel();
}

bool ReportQueryEditors::textFieldShouldBeginEditing(TextField&)
{
    // The second test keeps a field that begins editing again from subscribing twice.
    if (m_options.inputClosesWithKeyboard && !m_keyboardHide) {
        m_keyboardHide = NotificationCenter::defaultCenter().subscribe(Keyboard::willHideNotification, qx::weakLambda(this, [](ReportQueryEditors& self, const Notification&) { self.onKeyboardHide(); }));
    }
    return true;
}

bool ReportQueryEditors::textFieldShouldReturn(TextField& field)
{
    if (auto returnKey = m_options.returnKey)
        returnKey(field);
    return true;
}

// Before the first showChoices, or after one whose choices are no array, the list has no rows.
long ReportQueryEditors::tableViewNumberOfRowsInSection(TableView&, long)
{
    return m_choices.isArray() ? static_cast<long>(m_choices.count()) : 0;
}

std::optional<double> ReportQueryEditors::tableViewHeightForRow(TableView&, const IndexPath&)
{
    return choiceRowHeight;
}

std::shared_ptr<TableViewCell> ReportQueryEditors::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    auto cell = table.dequeueReusableCell(choiceCellIdentifier);
    // A row outside the choices becomes a null entry and so an empty text, which also overwrites
    // what a reused cell showed before.
    Value entry = m_choices.isArray() && indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < m_choices.count()
        ? m_choices.items()[static_cast<size_t>(indexPath.row)]
        : Value();
    cell->textLabel()->setText(entryText(entry));
    return cell;
}

// A tap takes the same path as a direct chooseRow call, including the range check and the end of
// the edit.
void ReportQueryEditors::tableViewDidSelectRow(TableView&, const IndexPath& indexPath)
{
    chooseRow(indexPath.row);
}
