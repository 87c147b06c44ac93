/*
 * Runs the one shared input panel. Callers set a type, entries, settings and blocks, then
 * showTalkerView puts the matching mode's controls into the sliding content view, and the mode
 * either slides it up or asks for the keyboard. Results come back through the hand methods to the
 * caller's blocks, and the hide clears the settings once its slide is over. The shown and hiding
 * flags gate keyboard events and late animation ends, while the cancel state and the search flag
 * decide what the two tool bar buttons do.
 */
#include "form/ui/panel/QXTalkerView.h"

#include "form/ui/QXFormScreenNotifications.h"
#include "form/ui/panel/QXTalkerDateView.h"
#include "form/ui/panel/QXTalkerListView.h"
#include "form/ui/panel/QXTalkerTextFieldView.h"
#include "form/ui/panel/QXTalkerTextView.h"
#include "form/ui/panel/QXTalkerTimeView.h"
#include "form/ui/panel/QXTalkerWheelView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXUIFactory.h"
#include "net/QXSessionState.h"
#include "platform/base/PinyinInitials.h"
#include "platform/gfx/Font.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"

#include <mutex>

using namespace qx;

QXTalkerView::QXTalkerView()
{
    setBackgroundColor(Color::clearColor());
}

QXTalkerView::~QXTalkerView() = default;

std::shared_ptr<QXTalkerView> QXTalkerView::sharedTalkerView()
{
    // The lock keeps two first callers from making two panels. createUI runs after make_shared
    // because the search bar's delegate needs a shared pointer to the panel.
    static std::mutex lock;
    static std::shared_ptr<QXTalkerView> shared;
    std::lock_guard guard(lock);
    if (!shared) {
        shared = std::make_shared<QXTalkerView>();
        shared->setFrame(Screen::mainScreen().bounds());
        shared->createUI();
    }
    return shared;
}

double QXTalkerView::screenWidth() const { return Screen::mainScreen().bounds().width(); }
double QXTalkerView::screenHeight() const { return Screen::mainScreen().bounds().height(); }

Window* QXTalkerView::hostWindow() const
{
    // The session's window comes first and the key window is the fallback; callers still test the
    // result for null.
    if (auto window = QXSessionState::shared().window())
        return window.get();
    return Window::keyWindow();
}

void QXTalkerView::createUI()
{
    double width = screenWidth();
    // Starts below the screen's lower edge with no height, so the first slide comes up from the
    // bottom.
    m_customTalkerView = std::make_shared<View>(Rect(0, screenHeight(), width, 0));
    m_customTalkerView->setBackgroundColor(QXColorMaker::grayF5F5F5WithAlpha(1));
    m_customTalkerView->setBorderWidth(0.5);
    m_customTalkerView->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(1));
    m_customTalkerView->setClipsToBounds(true);
    addSubview(m_customTalkerView);

    auto makeToolButton = [&](const Rect& frame, const std::string& title, std::function<void()> action) {
        auto button = std::make_shared<Button>(frame);
        button->setTitle(title);
        button->setTitleColor(QXColorMaker::gray171717WithAlpha(1));
        button->titleLabel()->setFont(Font::systemFontOfSize(15));
        // A tool bar button takes no touches while its own action runs.
        button->addAction(ControlEventTouchUpInside, [action = std::move(action)](Control& sender) {
            // Keeps the button alive through its action, since its touches are switched on again
            // afterwards.
            auto protect = sender.shared_from_this();
            sender.setUserInteractionEnabled(false);
            action();
            sender.setUserInteractionEnabled(true);
        });
        return button;
    };
    m_cancelButton = makeToolButton(Rect(0, 0, 60, toolBarHeight), "取消", [this] { cancelButtonClicked(); });
    m_sureButton = makeToolButton(Rect(width - 60, 0, 60, toolBarHeight), "确定", [this] { sureButtonClicked(); });
    // The cancel button is not added here: showTalkerView adds it for the searching modes only.
    m_customTalkerView->addSubview(m_sureButton);

    m_searchBar = QXUIFactory::searchBarWithFrame(Rect(55, 7, width - 110, 30), "", false, nullptr, nullptr);
    m_searchBar->setClearsOnBeginEditing(true);
    // The panel is the delegate of the search bar alone, so its textField methods below serve the
    // search; the text modes have delegates of their own.
    m_searchBar->setDelegate(qx::sharedFrom(this));

    m_wheelView = QXTalkerWheelView::create(*this);
    m_listView = QXTalkerListView::create(*this);
    m_dateView = QXTalkerDateView::create(*this);
    m_timeView = QXTalkerTimeView::create(*this);
    m_textView = QXTalkerTextView::create(*this);
    m_textFieldView = QXTalkerTextFieldView::create(*this);
}

QXTalkerModeView& QXTalkerView::modeView() const
{
    // A code outside the enum ends up in the text field mode too, so there is always a view to
    // return.
    switch (m_talkerType) {
    case talkerTypePicker:
        return *m_wheelView;
    case talkerTypeSearchList:
        return *m_listView;
    case talkerTypeDate:
        return *m_dateView;
    case talkerTypeTime:
        return *m_timeView;
    case talkerTypeTextView:
        return *m_textView;
    case talkerTypeTextField:
        break;
    }
    return *m_textFieldView;
}

std::vector<QXTalkerModeView*> QXTalkerView::modeViews() const
{
    return { m_wheelView.get(), m_listView.get(), m_dateView.get(), m_timeView.get(), m_textView.get(), m_textFieldView.get() };
}

std::shared_ptr<TextField> QXTalkerView::inputTextField() const { return m_textFieldView->textField(); }
std::shared_ptr<TextView> QXTalkerView::inputTextView() const { return m_textView->textView(); }
std::shared_ptr<Label> QXTalkerView::placeholderLabel() const { return m_textView->placeholderLabel(); }
std::shared_ptr<DatePicker> QXTalkerView::datePicker() const { return m_dateView->datePicker(); }
std::shared_ptr<TableView> QXTalkerView::tableView() const { return m_listView->tableView(); }
std::shared_ptr<View> QXTalkerView::selectedCellShadowView() const { return m_wheelView->selectedCellShadowView(); }
std::shared_ptr<TextView> QXTalkerView::selectedCellText() const { return m_wheelView->selectedCellText(); }
const std::vector<std::vector<std::string>>& QXTalkerView::timeDataSourceArray() const { return m_timeView->wheels(); }
bool QXTalkerView::isSelectedValue(const std::string& text) const { return m_listView->isSelectedValue(text); }
double QXTalkerView::heightForEntryText(const std::string& text) const { return m_listView->heightForEntryText(text); }

std::shared_ptr<Label> QXTalkerView::textNumLabel() const
{
    // Each text mode owns a counter, so this depends on the present type; types other than the
    // text view get the text field's.
    return m_talkerType == talkerTypeTextView ? m_textView->counterLabel() : m_textFieldView->counterLabel();
}

std::shared_ptr<PickerView> QXTalkerView::pickerView() const
{
    return m_talkerType == talkerTypeTime ? m_timeView->pickerView() : m_wheelView->pickerView();
}

std::string QXTalkerView::textOfEntry(const Value& entry) const
{
    // Entries that are no dictionary are shown by their own text even when the source is not
    // declared as strings.
    if (m_dataSourceType == QXTalkerDataSourceType::Strings || !entry.isDictionary())
        return entry.isString() ? entry.asString() : entry.description();
    Value text = entry.get(m_showKey);
    // A dictionary without the shown key, or with null under it, gives an empty text rather than a
    // description of nothing.
    if (text.isNoneOrNull())
        return {};
    return text.isString() ? text.asString() : text.description();
}

void QXTalkerView::setDataSource(const Value& dataSource)
{
    // Anything but an array counts as an empty list. The mode of the present type converts the
    // entries, so the type has to be set before them.
    Value entries = dataSource.isArray() ? dataSource : Value::array();
    auto& mode = modeView();
    m_dataSource = mode.acceptDataSource(entries);
    // Comes after the store, so a mode that reads the entries back from the panel finds the new
    // ones.
    mode.dataSourceChanged();
}

// Row 2 of the caller's list is kept as 3, and -1 becomes 0, the empty entry.
void QXTalkerView::setPickerViewSelectedRow(int64_t row)
{
    // Callers name the entry in their own list; the wheel's row 0 holds the empty entry.
    m_pickerViewSelectedRow = row + 1;
}

void QXTalkerView::setInputedString(std::string text)
{
    m_inputedString = std::move(text);
    // Goes to the mode of the present type only, so the type must already be set.
    modeView().acceptInputedString();
}

void QXTalkerView::setSearchHint()
{
    std::string initials;
    // The row may have been set before any entries or lie past their end; the plain hint is used
    // then.
    if (m_dataSource.isArray() && m_pickerViewSelectedRow >= 0 && static_cast<size_t>(m_pickerViewSelectedRow) < m_dataSource.count())
        initials = pinyinInitials(textOfEntry(m_dataSource.at(static_cast<size_t>(m_pickerViewSelectedRow))));
    m_searchBar->setPlaceholder(initials.empty() ? std::string("查询") : "查询如:" + initials);
}

void QXTalkerView::showTalkerView()
{
    if (m_isBusy)
        return;
    // The layer covers the whole screen, whatever size the screen had when the panel was made.
    setFrame(Screen::mainScreen().bounds());
    // All modes are cleared out, not just the present one, because they share one content view and
    // the last show may have had another type.
    for (auto* mode : modeViews())
        for (auto& part : mode->parts())
            part->removeFromSuperview();
    m_searchBar->removeFromSuperview();
    m_cancelButton->removeFromSuperview();
    // Reset before fill, as the several-line mode stores a larger height there when it starts with
    // text.
    m_inputViewHeight = toolBarHeight;
    // A show during the closing slide calls off the pending reset: resetAfterHide does nothing
    // once this flag is down.
    m_hiding = false;
    m_cancelState = CancelState::Plain;
    m_cancelButton->setTitle("取消");
    m_sureIsSearch = false;
    m_sureButton->setTitle("确定");

    auto& mode = modeView();
    if (mode.searches()) {
        setSearchHint();
        // Added before the mode's controls, while the cancel button goes in after them and so lies
        // above them.
        m_customTalkerView->addSubview(m_searchBar);
    }
    mode.fill(*m_customTalkerView);
    if (mode.searches())
        m_customTalkerView->addSubview(m_cancelButton);

    if (auto* window = hostWindow()) {
        // If the panel already hangs in this window it is only raised to the front, not added
        // again.
        if (superview().get() != static_cast<View*>(window))
            window->addSubview(shared_from_this());
        else
            window->bringSubviewToFront(this);
    }
    // Must be set before rest, because the keyboard handler and the end of the slide both ignore a
    // panel that is not shown.
    m_shown = true;
    mode.rest();
}

void QXTalkerView::slidePanel(double top, double height, std::function<void()> layout, bool postShow)
{
    double width = screenWidth();
    View::animate(
        slideDuration,
        [this, top, height, width, layout] {
            m_customTalkerView->setFrame(Rect(0, top, width, height));
            // Run inside the animation, so the mode's controls move together with the panel.
            if (layout)
                layout();
        },
        qx::weakLambda(this, [postShow](QXTalkerView& self, bool) {
            // Tested when the slide ends, not when it starts: a panel that began to hide meanwhile
            // does not announce itself as shown.
            if (postShow && self.m_shown && !self.m_hiding)
                self.postDidShow();
        }));
}

void QXTalkerView::postDidShow()
{
    double top = m_customTalkerView->frame().y();
    // The top is given in the window's coordinates; without a window the frame's own top is used.
    if (auto* window = hostWindow())
        top = m_customTalkerView->convertRectTo(m_customTalkerView->bounds(), window).y();
    NotificationCenter::defaultCenter().postValue(QXFormScreenNotifications::talkerViewDidShow, Value(top));
}

void QXTalkerView::endPanelEditing()
{
    if (m_searchBar->isFirstResponder())
        m_searchBar->resignFirstResponder();
    // Asks every mode, and each text mode gives up the keyboard only if its field holds it.
    for (auto* mode : modeViews())
        mode->endEditing();
}

void QXTalkerView::hideTalkerView()
{
    // A second call during the closing slide is ignored, so the slide and its reset are started
    // once.
    if (!m_shown || m_hiding)
        return;
    // Set before editing ends, because ending it calls hideIfTouchedWhileEditing and sets off the
    // keyboard's hide; both would otherwise start moves of their own.
    m_hiding = true;
    endPanelEditing();
    double top = screenHeight();
    double width = screenWidth();
    // The height is kept and only the top changes, so the panel leaves the screen without
    // shrinking.
    double panelHeight = m_customTalkerView->frame().height();
    View::animate(
        slideDuration, [this, top, width, panelHeight] { m_customTalkerView->setFrame(Rect(0, top, width, panelHeight)); },
        qx::weakLambda(this, [](QXTalkerView& self, bool) { self.resetAfterHide(); }));
}

void QXTalkerView::hideIfTouchedWhileEditing()
{
    if (m_touchOnTalker && !m_hiding) {
        // The flag is used up here, so one touch asks for one hide.
        m_touchOnTalker = false;
        // The hide runs after the field has ended editing.
        RunLoop::main().post(qx::weakLambda(this, [](QXTalkerView& self) { self.hideTalkerView(); }));
    }
}

void QXTalkerView::resetAfterHide()
{
    // The slide was overtaken by a new show, whose settings must not be wiped.
    if (!m_hiding)
        return;
    if (auto parent = superview())
        parent->sendSubviewToBack(this);
    m_searchBar->setText({});
    m_searchBar->setPlaceholder({});
    m_cancelState = CancelState::Plain;
    m_cancelButton->setTitle("取消");
    m_sureIsSearch = false;
    m_sureButton->setTitle("确定");
    // From here the caller's settings return to their defaults so that none leaks into the next
    // caller's show. The type and the shown key are not among them.
    m_inputLength = defaultInputLength;
    m_dataSourceType = QXTalkerDataSourceType::Strings;
    m_pickerViewSelectedRow = 0;
    m_keyBoardType = KeyboardType::Default;
    m_dataSource = Value();
    // Dropping the blocks also lets go of whatever they captured, which the shared panel would
    // otherwise hold on to.
    m_datePickerSelectedBlock = nullptr;
    m_pickerViewSelectedBlock = nullptr;
    m_inputDoneBlock = nullptr;
    m_inputFaildBlock = nullptr;
    m_searchBlock = nullptr;
    m_searchBarCleanBlock = nullptr;
    m_datePickerStartDate.reset();
    m_placeholder.clear();
    m_inputedString.clear();
    for (auto* mode : modeViews())
        mode->clear();
    removeFromSuperview();
    m_shown = false;
    m_hiding = false;
    stopObservingKeyboard();
    // Posted last, so a listener that opens the panel again finds it reset and out of the window.
    NotificationCenter::defaultCenter().postValue(QXFormScreenNotifications::talkerViewDidHide, Value());
}

void QXTalkerView::observeKeyboard()
{
    // Both rest and the start of editing call this; the check keeps each notification from being
    // handled twice.
    if (!m_keyboardObservers.empty())
        return;
    auto& center = NotificationCenter::defaultCenter();
    m_keyboardObservers.push_back(center.subscribe(Keyboard::willShowNotification, [this](const Notification& note) { onKeyboardShow(note); }));
    m_keyboardObservers.push_back(center.subscribe(Keyboard::willHideNotification, [this](const Notification& note) { onKeyboardHide(note); }));
}

void QXTalkerView::stopObservingKeyboard()
{
    m_keyboardObservers.clear();
}

void QXTalkerView::onKeyboardShow(const Notification& note)
{
    // The keyboard may be rising for some other field while the panel is closed or on its way out.
    if (!m_shown || m_hiding)
        return;
    double keyboardHeight = note.userInfo.get(Keyboard::frameEndKey).get("height").doubleValue();
    auto& mode = modeView();
    if (!mode.searches()) {
        mode.keyboardWillShow(keyboardHeight);
        return;
    }
    // Only the input height stays visible above the keyboard while searching: with a screen of
    // 667, a keyboard of 216 and an input height of 44, the top is 407.
    slidePanel(screenHeight() - keyboardHeight - m_inputViewHeight, m_inputViewHeight, nullptr, true);
    enterSearchEditing();
}

void QXTalkerView::onKeyboardHide(const Notification& note)
{
    if (!m_shown || m_hiding)
        return;
    double keyboardHeight = note.userInfo.get(Keyboard::frameEndKey).get("height").doubleValue();
    if (modeView().searches()) {
        // The search modes return to their full resting height, which the keyboard had cut down; a
        // text panel keeps its height and just moves down by the keyboard's.
        slidePanel(screenHeight() - restingHeight, restingHeight, nullptr, false);
    } else {
        Rect frame = m_customTalkerView->frame();
        slidePanel(frame.y() + keyboardHeight, frame.height(), nullptr, false);
    }
    leaveSearchEditing();
}

void QXTalkerView::enterSearchEditing()
{
    m_cancelState = CancelState::SearchEditing;
    m_cancelButton->setTitle("取消");
    m_sureIsSearch = true;
    m_sureButton->setTitle("查询");
}

void QXTalkerView::leaveSearchEditing()
{
    // Only the editing state is undone. After a search that ran, the keyboard's hide also passes
    // here, and the cancel button has to keep its "返回".
    if (m_cancelState == CancelState::SearchEditing) {
        m_cancelState = CancelState::Plain;
        m_cancelButton->setTitle("取消");
    }
    m_sureIsSearch = false;
    m_sureButton->setTitle("确定");
}

void QXTalkerView::runSearch(bool fromReturnKey)
{
    // The caller's block runs below and could let go of the panel, so it is held until the method
    // ends.
    auto protect = shared_from_this();
    m_sureIsSearch = false;
    m_sureButton->setTitle("确定");
    std::string text = m_searchBar->text();
    if (!text.empty() && m_searchBlock) {
        // Called through a copy, because the block may replace or clear the member while it runs.
        auto block = m_searchBlock;
        block(text);
        // Set before the search bar gives up the keyboard, so that leaveSearchEditing does not
        // take the button back to plain.
        m_cancelState = CancelState::AfterSearch;
        m_cancelButton->setTitle("返回");
    }
    if (m_searchBar->isFirstResponder())
        m_searchBar->resignFirstResponder();
    // Still in this state only if nothing was searched, because the text was empty or no block was
    // set; cancel then closes the panel again.
    if (m_cancelState == CancelState::SearchEditing) {
        m_cancelState = CancelState::Plain;
        m_cancelButton->setTitle("取消");
    }
    modeView().searchEnded(fromReturnKey);
}

void QXTalkerView::cancelButtonClicked()
{
    auto protect = shared_from_this();
    // The same button means three things: leave the search field, undo a finished search, or close
    // the panel. Only the last hides it, so after a search a first press clears the result and a
    // second closes.
    switch (m_cancelState) {
    case CancelState::SearchEditing:
        if (m_searchBar->isFirstResponder())
            m_searchBar->resignFirstResponder();
        m_cancelState = CancelState::Plain;
        m_cancelButton->setTitle("取消");
        // The text is dropped without a search, and no block is called.
        m_searchBar->setText({});
        modeView().searchEnded(true);
        break;
    case CancelState::AfterSearch:
        m_searchBar->setText({});
        // Lets the caller undo what the search changed; the panel stays open.
        if (m_searchBarCleanBlock) {
            auto block = m_searchBarCleanBlock;
            block();
        }
        m_cancelState = CancelState::Plain;
        m_cancelButton->setTitle("取消");
        break;
    case CancelState::Plain:
        hideTalkerView();
        break;
    }
}

void QXTalkerView::sureButtonClicked()
{
    auto protect = shared_from_this();
    // While the search field is being edited this button starts the search and the panel stays
    // open.
    if (m_sureIsSearch) {
        runSearch(false);
        return;
    }
    // Must come before the hide, whose reset drops the entries and blocks that commit relies on.
    modeView().commit();
    hideTalkerView();
}

void QXTalkerView::handPick(const Value& result)
{
    // The copy keeps the block alive even if it clears the panel's member while running; without a
    // block the result is dropped. The two methods below work the same way.
    if (auto block = m_pickerViewSelectedBlock)
        block(result);
}

void QXTalkerView::handDateText(const std::string& text)
{
    if (auto block = m_datePickerSelectedBlock)
        block(text);
}

void QXTalkerView::handInput(const std::string& text)
{
    if (auto block = m_inputDoneBlock)
        block(text);
}

void QXTalkerView::pickerViewDidSelectRow(PickerView& picker, long row, long component)
{
    // The time wheels need no notice of a turn, as their rows are read at commit.
    if (m_talkerType == talkerTypePicker)
        m_wheelView->pickerViewDidSelectRow(picker, row, component);
}

void QXTalkerView::tableViewDidSelectRow(const IndexPath& indexPath)
{
    m_listView->tableViewDidSelectRow(*m_listView->tableView(), indexPath);
}

bool QXTalkerView::textFieldShouldBeginEditing(TextField&)
{
    // Observed before the keyboard comes up, so its rise shrinks the panel and switches the
    // buttons to searching.
    observeKeyboard();
    // Starting a new search first undoes the last one through the caller's block.
    if (m_searchBarCleanBlock) {
        auto block = m_searchBarCleanBlock;
        block();
    }
    // The titles follow in enterSearchEditing, once the keyboard rises.
    m_cancelState = CancelState::SearchEditing;
    return true;
}

bool QXTalkerView::textFieldShouldEndEditing(TextField&)
{
    // As in the text modes, a touch on the panel that ended the editing closes it.
    hideIfTouchedWhileEditing();
    return true;
}

bool QXTalkerView::textFieldShouldReturn(TextField&)
{
    // The flag tells the mode's searchEnded that the return key ended the search; the sure button
    // passes false.
    runSearch(true);
    return false;
}

void QXTalkerView::touchesEnded(const TouchList& touches)
{
    if (touches.empty() || !m_shown)
        return;
    auto protect = shared_from_this();
    Point point = touches.front()->locationInView(this);
    if (m_customTalkerView->frame().contains(point)) {
        // A touch on the panel itself only leaves a mark, which hideIfTouchedWhileEditing reads
        // when a field ends editing.
        m_touchOnTalker = true;
        return;
    }
    // Only the text modes give a text here, so tapping outside another mode closes it without
    // calling the failure block. The block runs before the hide, whose reset would drop it.
    if (auto typed = modeView().typedText()) {
        if (auto block = m_inputFaildBlock)
            block(*typed);
    }
    hideTalkerView();
}
