#include "form/ui/panel/QXTalkerView.h"

#include "form/ui/QXFormScreenNotifications.h"
#include "form/ui/panel/QXTalkerTableViewCell.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXUIFactory.h"
#include "net/QXSessionState.h"
#include "platform/base/PinyinInitials.h"
#include "platform/base/TextEncoding.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/TextLayout.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/TextViewDelegate.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

using namespace qx;

namespace {

constexpr const char* reuseIdentifier = "reuserTalkerViewCell";

std::string counterText(size_t length, int64_t limit)
{
    return std::to_string(length) + "/" + std::to_string(limit);
}

double textHeight(const std::string& text, double fontSize, double width)
{
    return QXCommonUtil::countSizeWithText(Value(text), Size(std::max(1.0, width), TextLayout::unbounded), Font::systemFontOfSize(fontSize)).height;
}

double lineWidth(const std::string& text, double fontSize)
{
    return TextLayout::measure(text, Font::systemFontOfSize(fontSize), Size(TextLayout::unbounded, TextLayout::unbounded), LineBreakMode::Clip).width;
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parts;
}

std::vector<std::string> twoDigitRange(int from, int to, int step)
{
    std::vector<std::string> values;
    for (int i = from; i <= to; i += step) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%02d", i);
        values.emplace_back(buffer);
    }
    return values;
}

} // namespace

class QXTalkerView::TextViewAdapter : public TextViewDelegate {
public:
    explicit TextViewAdapter(QXTalkerView& owner)
        : m_owner(owner)
    {
    }
    bool textViewShouldBeginEditing(TextView&) override { return m_owner.textViewShouldBeginEditing(); }
    bool textViewShouldEndEditing(TextView&) override { return m_owner.textViewShouldEndEditing(); }
    bool textViewShouldChangeTextInRange(TextView&, TextRange range, const std::string& text) override
    {
        return m_owner.textViewShouldChangeTextInRange(range, text);
    }
    void textViewDidChange(TextView&) override { m_owner.textViewDidChange(); }

private:
    // The panel lives for the whole process, so its parts may point back at it plainly.
    QXTalkerView& m_owner;
};

class QXTalkerView::TableAdapter : public TableViewDelegate {
public:
    explicit TableAdapter(QXTalkerView& owner)
        : m_owner(owner)
    {
    }
    std::optional<double> tableViewHeightForRow(TableView&, const IndexPath& indexPath) override { return m_owner.tableViewHeightForRow(indexPath); }
    void tableViewDidSelectRow(TableView&, const IndexPath& indexPath) override { m_owner.tableViewDidSelectRow(indexPath); }

private:
    QXTalkerView& m_owner;
};

QXTalkerView::QXTalkerView()
{
    setBackgroundColor(Color::clearColor());
}

QXTalkerView::~QXTalkerView() = default;

std::shared_ptr<QXTalkerView> QXTalkerView::sharedTalkerView()
{
    static std::mutex lock;
    static std::shared_ptr<QXTalkerView> shared;
    std::lock_guard guard(lock);
    if (!shared) {
        shared = std::make_shared<QXTalkerView>();
        shared->setFrame(Screen::mainScreen().bounds());
        shared->initTimeDataSource();
        shared->createUI();
    }
    return shared;
}

double QXTalkerView::screenWidth() const { return Screen::mainScreen().bounds().width(); }
double QXTalkerView::screenHeight() const { return Screen::mainScreen().bounds().height(); }

Window* QXTalkerView::hostWindow() const
{
    if (auto window = QXSessionState::shared().window())
        return window.get();
    return Window::keyWindow();
}

void QXTalkerView::createUI()
{
    double width = screenWidth();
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
            auto protect = sender.shared_from_this();
            sender.setUserInteractionEnabled(false);
            action();
            sender.setUserInteractionEnabled(true);
        });
        return button;
    };
    m_cancelButton = makeToolButton(Rect(0, 0, 60, toolBarHeight), "取消", [this] { cancelButtonClicked(); });
    m_sureButton = makeToolButton(Rect(width - 60, 0, 60, toolBarHeight), "确定", [this] { sureButtonClicked(); });
    m_customTalkerView->addSubview(m_sureButton);

    m_searchBar = QXUIFactory::searchBarWithFrame(Rect(55, 7, width - 110, 30), "", false, nullptr, nullptr);
    m_searchBar->setClearsOnBeginEditing(true);
    m_searchBar->setDelegate(std::static_pointer_cast<QXTalkerView>(shared_from_this()));

    m_inputTextField = std::make_shared<TextField>(Rect(10, 7, width - 65, 30));
    m_inputTextField->setBorderStyle(TextBorderStyle::RoundedRect);
    m_inputTextField->setReturnKeyType(ReturnKeyType::Done);
    m_inputTextField->setClearButtonMode(TextFieldViewMode::WhileEditing);
    m_inputTextField->setFont(Font::systemFontOfSize(15));
    m_inputTextField->setDelegate(std::static_pointer_cast<QXTalkerView>(shared_from_this()));

    m_textViewAdapter = std::make_shared<TextViewAdapter>(*this);
    m_inputTextView = std::make_shared<TextView>(Rect(10, 7, width - 65, 30));
    m_inputTextView->setFont(Font::systemFontOfSize(13));
    m_inputTextView->setBorderWidth(0.5);
    m_inputTextView->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(1));
    m_inputTextView->setCornerRadius(5);
    m_inputTextView->setBackgroundColor(Color::whiteColor());
    m_inputTextView->setTextDelegate(m_textViewAdapter);

    m_placeholderLabel = std::make_shared<Label>(Rect(18, 7, width - 75, 30));
    m_placeholderLabel->setFont(Font::systemFontOfSize(13));
    m_placeholderLabel->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
    m_placeholderLabel->setUserInteractionEnabled(false);

    m_textNumLabel = std::make_shared<Label>(Rect(10, toolBarHeight, width - 65, 13));
    m_textNumLabel->setFont(Font::systemFontOfSize(13));
    m_textNumLabel->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
    m_textNumLabel->setTextAlignment(TextAlignment::Right);

    auto self = std::static_pointer_cast<QXTalkerView>(shared_from_this());
    m_pickerView = std::make_shared<PickerView>(Rect(0, toolBarHeight, width, chooserHeight));
    m_pickerView->setBackgroundColor(Color::whiteColor());
    m_pickerView->setBorderWidth(0.5);
    m_pickerView->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(1));
    m_pickerView->setDataSource(self);
    m_pickerView->setDelegate(self);

    m_datePicker = std::make_shared<DatePicker>(Rect(0, toolBarHeight, width, chooserHeight));
    m_datePicker->setBackgroundColor(Color::whiteColor());
    m_datePicker->setBorderWidth(0.5);
    m_datePicker->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(1));
    m_datePicker->setDatePickerMode(DatePickerMode::Date);

    m_tableAdapter = std::make_shared<TableAdapter>(*this);
    m_tableView = std::make_shared<TableView>(Rect(0, toolBarHeight, width, chooserHeight), TableViewStyle::Plain);
    m_tableView->setBackgroundColor(Color::whiteColor());
    m_tableView->setBorderWidth(1);
    m_tableView->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(1));
    m_tableView->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    m_tableView->setDataSource(self);
    m_tableView->setTableDelegate(m_tableAdapter);

    m_selectedCellShadowView = std::make_shared<View>(Rect(-0.5, toolBarHeight, width + 1, 0));
    m_selectedCellShadowView->setBackgroundColor(QXColorMaker::yellowFFFBDEWithAlpha(1));
    m_selectedCellShadowView->setBorderWidth(0.5);
    m_selectedCellShadowView->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(1));
    m_selectedCellShadowView->setClipsToBounds(true);
    m_selectedCellText = std::make_shared<TextView>(Rect(10, 2, width - 20, 0));
    m_selectedCellText->setFont(Font::systemFontOfSize(12));
    m_selectedCellText->setBackgroundColor(Color::clearColor());
    m_selectedCellText->setEditable(false);
    m_selectedCellShadowView->addSubview(m_selectedCellText);
}

void QXTalkerView::initTimeDataSource()
{
    m_hours = twoDigitRange(0, 23, 1);
    m_minutes = twoDigitRange(0, 59, 1);
    m_seconds = twoDigitRange(0, 59, 1);
    m_quarterMinutes = twoDigitRange(0, 45, 15);
    m_halfHourMinutes = twoDigitRange(0, 30, 30);
    m_fixedMinute = { "00" };
    m_fixedSecond = { "00" };
    m_timeUnits = { "时", "分", "秒" };
}

void QXTalkerView::setTimeDataSource()
{
    if (m_timeZone == "fulltime")
        m_timeDataSourceArray = { m_hours, m_minutes, m_seconds };
    else if (m_timeZone == "hourminute")
        m_timeDataSourceArray = { m_hours, m_minutes, m_fixedSecond };
    else if (m_timeZone == "quarter")
        m_timeDataSourceArray = { m_hours, m_quarterMinutes, m_fixedSecond };
    else if (m_timeZone == "halfhour")
        m_timeDataSourceArray = { m_hours, m_halfHourMinutes, m_fixedSecond };
    else if (m_timeZone == "hour")
        m_timeDataSourceArray = { m_hours, m_fixedMinute, m_fixedSecond };
    else
        m_timeDataSourceArray = { m_hours };
}

void QXTalkerView::setSelectedTime()
{
    Date start = m_datePickerStartDate.value_or(Date::now());
    auto parts = split(start.format("HH:mm:ss"), ':');
    for (size_t wheel = 0; wheel < m_timeDataSourceArray.size() && wheel < parts.size(); ++wheel) {
        auto& values = m_timeDataSourceArray[wheel];
        auto found = std::find(values.begin(), values.end(), parts[wheel]);
        if (found != values.end())
            m_pickerView->selectRow(static_cast<long>(found - values.begin()), static_cast<long>(wheel), false);
    }
}

std::string QXTalkerView::textOfEntry(const Value& entry) const
{
    if (m_dataSourceType == QXTalkerDataSourceType::Strings || !entry.isDictionary())
        return entry.isString() ? entry.asString() : entry.description();
    Value text = entry.get(m_showKey);
    if (text.isNoneOrNull())
        return {};
    return text.isString() ? text.asString() : text.description();
}

void QXTalkerView::setDataSource(const Value& dataSource)
{
    Value entries = dataSource.isArray() ? dataSource : Value::array();
    if (m_talkerType == talkerTypePicker) {
        Value copy = entries.copy();
        if (m_dataSourceType == QXTalkerDataSourceType::Strings)
            copy.insert(0, Value("空"));
        else if (m_dataSourceType == QXTalkerDataSourceType::Dictionaries)
            copy.insert(0, Value::dictionary({ { m_showKey, Value("空") } }));
        m_dataSource = copy;
        m_pickerView->reloadAllComponents();
        if (m_pickerViewSelectedRow == 0 && entries.count() > 0)
            m_pickerViewSelectedRow = 1;
        return;
    }
    if (m_talkerType == talkerTypeSearchList) {
        m_dataSource = entries;
        double width = screenWidth() - 50;
        for (auto& entry : entries.items()) {
            std::string text = textOfEntry(entry);
            if (!m_dataSourceHeightMap.count(text))
                m_dataSourceHeightMap[text] = textHeight(text, 13, width) + 20;
        }
        if (m_mutableSelectedValues.empty() && !m_inputedString.empty())
            chooseInputedValues(m_inputedString);
        m_tableView->setContentOffset(Point(0, 0));
        m_tableView->reloadData();
        return;
    }
    m_dataSource = Value();
}

void QXTalkerView::chooseInputedValues(const std::string& values)
{
    for (auto& part : split(values, ','))
        if (m_dataSourceHeightMap.count(part))
            m_mutableSelectedValues[part] = part;
}

void QXTalkerView::setPickerViewSelectedRow(int64_t row)
{
    // Callers name the entry in their own list; the wheel's row 0 holds the empty entry.
    m_pickerViewSelectedRow = row + 1;
}

void QXTalkerView::setInputedString(std::string text)
{
    m_inputedString = std::move(text);
    if (m_talkerType == talkerTypeSearchList && !m_dataSourceHeightMap.empty()) {
        chooseInputedValues(m_inputedString);
        m_tableView->setContentOffset(Point(0, 0));
        m_tableView->reloadData();
    }
}

double QXTalkerView::heightForEntryText(const std::string& text) const
{
    auto found = m_dataSourceHeightMap.find(text);
    return found == m_dataSourceHeightMap.end() ? 0 : found->second;
}

void QXTalkerView::refreshCounter(size_t length)
{
    m_textNumLabel->setText(counterText(length, m_inputLength));
}

void QXTalkerView::setSearchHint()
{
    std::string initials;
    if (m_dataSource.isArray() && m_pickerViewSelectedRow >= 0 && static_cast<size_t>(m_pickerViewSelectedRow) < m_dataSource.count())
        initials = pinyinInitials(textOfEntry(m_dataSource.at(static_cast<size_t>(m_pickerViewSelectedRow))));
    m_searchBar->setPlaceholder(initials.empty() ? std::string("查询") : "查询如:" + initials);
}

void QXTalkerView::showTalkerView()
{
    if (m_isBusy)
        return;
    double width = screenWidth();
    // The layer covers the whole screen, whatever size the screen had when the panel was made.
    setFrame(Screen::mainScreen().bounds());
    for (auto& part : std::vector<std::shared_ptr<View>> { m_datePicker, m_inputTextView, m_placeholderLabel, m_inputTextField, m_searchBar,
             m_pickerView, m_tableView, m_cancelButton, m_textNumLabel })
        part->removeFromSuperview();
    m_inputViewHeight = toolBarHeight;
    m_hiding = false;
    m_cancelState = CancelState::Plain;
    m_cancelButton->setTitle("取消");
    m_sureIsSearch = false;
    m_sureButton->setTitle("确定");

    switch (m_talkerType) {
    case talkerTypePicker:
        setSearchHint();
        m_customTalkerView->addSubview(m_searchBar);
        m_customTalkerView->addSubview(m_pickerView);
        m_customTalkerView->addSubview(m_cancelButton);
        m_pickerView->reloadAllComponents();
        break;
    case talkerTypeSearchList:
        setSearchHint();
        m_customTalkerView->addSubview(m_searchBar);
        m_tableView->setFrame(Rect(0, toolBarHeight, width, chooserHeight));
        m_customTalkerView->addSubview(m_tableView);
        m_customTalkerView->addSubview(m_cancelButton);
        m_tableView->reloadData();
        break;
    case talkerTypeDate:
        m_datePicker->setFrame(Rect(0, toolBarHeight, width, chooserHeight));
        m_datePicker->setDatePickerMode(DatePickerMode::Date);
        m_datePicker->setDate(m_datePickerStartDate.value_or(Date::now().startOfDay()));
        m_customTalkerView->addSubview(m_datePicker);
        break;
    case talkerTypeTime:
        setTimeDataSource();
        m_pickerView->reloadAllComponents();
        m_pickerView->setFrame(Rect(0, toolBarHeight, width, chooserHeight));
        m_customTalkerView->addSubview(m_pickerView);
        setSelectedTime();
        break;
    case talkerTypeTextView: {
        m_customTalkerView->addSubview(m_inputTextView);
        m_customTalkerView->addSubview(m_placeholderLabel);
        m_customTalkerView->addSubview(m_textNumLabel);
        refreshCounter(TextEncoding::utf16Length(m_inputedString));
        m_placeholderLabel->setText({});
        m_inputTextView->setText(m_inputedString);
        if (!m_inputedString.empty()) {
            double h = textHeight(m_inputedString, 13, m_inputTextView->frame().width() - 6);
            m_inputViewHeight = h < 17 ? 44 : (h > 50 ? 64 : h + 27);
        } else {
            m_placeholderLabel->setText(m_placeholder);
        }
        break;
    }
    case talkerTypeTextField:
    default:
        m_customTalkerView->addSubview(m_inputTextField);
        m_customTalkerView->addSubview(m_textNumLabel);
        refreshCounter(TextEncoding::utf16Length(m_inputedString));
        m_inputTextField->setText(m_inputedString);
        m_inputTextField->setKeyboardType(m_keyBoardType);
        m_inputTextField->setPlaceholder(m_placeholder);
        break;
    }

    if (auto* window = hostWindow()) {
        if (superview().get() != static_cast<View*>(window))
            window->addSubview(shared_from_this());
        else
            window->bringSubviewToFront(this);
    }
    m_shown = true;

    double top = screenHeight() - restingHeight;
    switch (m_talkerType) {
    case talkerTypeSearchList:
    case talkerTypeDate:
    case talkerTypeTime:
        m_selectedCellShadowView->removeFromSuperview();
        slidePanel(top, restingHeight, nullptr, true);
        break;
    case talkerTypePicker: {
        long row = std::clamp<long>(static_cast<long>(m_pickerViewSelectedRow), 0, std::max<long>(0, static_cast<long>(m_dataSource.count()) - 1));
        std::string text;
        if (row >= 1 || m_dataSourceType == QXTalkerDataSourceType::Models)
            text = row < static_cast<long>(m_dataSource.count()) ? textOfEntry(m_dataSource.at(static_cast<size_t>(row))) : std::string();
        addSelectedCellTextView(text);
        m_pickerView->selectRow(row, 0, false);
        break;
    }
    case talkerTypeTextView:
        observeKeyboard();
        m_inputTextView->becomeFirstResponder();
        break;
    default:
        observeKeyboard();
        m_inputTextField->becomeFirstResponder();
        break;
    }
}

void QXTalkerView::slidePanel(double top, double height, std::function<void()> layout, bool postShow)
{
    auto weakSelf = qx::weakFrom(this);
    double width = screenWidth();
    View::animate(
        slideDuration,
        [this, top, height, width, layout] {
            m_customTalkerView->setFrame(Rect(0, top, width, height));
            if (layout)
                layout();
        },
        [weakSelf, postShow](bool) {
            auto self = weakSelf.lock();
            if (self && postShow && self->m_shown && !self->m_hiding)
                self->postDidShow();
        });
}

void QXTalkerView::postDidShow()
{
    double top = m_customTalkerView->frame().y();
    if (auto* window = hostWindow())
        top = m_customTalkerView->convertRectTo(m_customTalkerView->bounds(), window).y();
    NotificationCenter::defaultCenter().postValue(QXFormScreenNotifications::talkerViewDidShow, Value(top));
}

void QXTalkerView::addSelectedCellTextView(const std::string& text)
{
    double width = screenWidth();
    double height = screenHeight();
    double scale = width / 320;
    if (text.empty() || lineWidth(text, scale * 17) <= width) {
        m_selectedCellShadowView->removeFromSuperview();
        m_stripHeight = 0;
        slidePanel(height - restingHeight, restingHeight, [this, width] { m_pickerView->setFrame(Rect(0, toolBarHeight, width, chooserHeight)); }, true);
        return;
    }
    double h = textHeight(text, 12, width - 30);
    double s = h > 52 ? 60 : h + 8;
    m_stripHeight = s;
    m_selectedCellText->setText(text);
    m_selectedCellText->setContentOffset(Point(0, 8));
    if (!m_selectedCellShadowView->superview())
        m_customTalkerView->addSubview(m_selectedCellShadowView);
    slidePanel(height - restingHeight - s, restingHeight + s, [this, width, s] {
        m_selectedCellShadowView->setFrame(Rect(-0.5, toolBarHeight, width + 1, s + 0.5));
        m_selectedCellText->setFrame(Rect(10, 2, width + 1 - 21, s + 0.5 - 6.5));
        m_pickerView->setFrame(Rect(0, toolBarHeight + s, width, chooserHeight));
    },
        true);
}

void QXTalkerView::layoutStripAfterSearch(bool keepStrip)
{
    if (!m_selectedCellShadowView->superview())
        return;
    double width = screenWidth();
    double height = screenHeight();
    double s = m_stripHeight;
    if (!keepStrip) {
        slidePanel(height - restingHeight, restingHeight, [this, width] {
            m_selectedCellShadowView->setFrame(Rect(-0.5, toolBarHeight, width + 1, 0));
            m_pickerView->setFrame(Rect(0, 43.5, width, chooserHeight));
        },
            true);
        return;
    }
    slidePanel(height - restingHeight - s, restingHeight + s, [this, width, s] {
        m_selectedCellShadowView->setFrame(Rect(-0.5, toolBarHeight, width + 1, s));
        m_pickerView->setFrame(Rect(0, toolBarHeight + s - 0.5, width, chooserHeight));
    },
        true);
}

void QXTalkerView::endPanelEditing()
{
    for (auto& control : std::vector<std::shared_ptr<View>> { m_searchBar, m_inputTextField, m_inputTextView })
        if (control->isFirstResponder())
            static_cast<Responder&>(*control).resignFirstResponder();
}

void QXTalkerView::hideTalkerView()
{
    if (!m_shown || m_hiding)
        return;
    m_hiding = true;
    endPanelEditing();
    double top = screenHeight();
    double width = screenWidth();
    double panelHeight = m_customTalkerView->frame().height();
    View::animate(
        slideDuration, [this, top, width, panelHeight] { m_customTalkerView->setFrame(Rect(0, top, width, panelHeight)); },
        qx::weakLambda(this, [](QXTalkerView& self, bool) { self.resetAfterHide(); }));
}

void QXTalkerView::resetAfterHide()
{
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
    m_inputLength = defaultInputLength;
    m_dataSourceType = QXTalkerDataSourceType::Strings;
    m_pickerViewSelectedRow = 0;
    m_keyBoardType = KeyboardType::Default;
    m_dataSource = Value();
    m_datePickerSelectedBlock = nullptr;
    m_pickerViewSelectedBlock = nullptr;
    m_inputDoneBlock = nullptr;
    m_inputFaildBlock = nullptr;
    m_searchBlock = nullptr;
    m_searchBarCleanBlock = nullptr;
    m_datePickerStartDate.reset();
    m_placeholder.clear();
    m_inputedString.clear();
    m_selectedCellText->setText({});
    m_mutableSelectedValues.clear();
    m_dataSourceHeightMap.clear();
    m_selectedCellShadowView->removeFromSuperview();
    m_stripHeight = 0;
    removeFromSuperview();
    m_shown = false;
    m_hiding = false;
    stopObservingKeyboard();
    NotificationCenter::defaultCenter().postValue(QXFormScreenNotifications::talkerViewDidHide, Value());
}

void QXTalkerView::observeKeyboard()
{
    if (!m_keyboardObservers.empty())
        return;
    auto& center = NotificationCenter::defaultCenter();
    m_keyboardObservers.push_back(center.subscribe(Keyboard::willShowNotification, [this](const Notification& note) { onKeyboardShow(note); }));
    m_keyboardObservers.push_back(center.subscribe(Keyboard::willHideNotification, [this](const Notification& note) { onKeyboardHide(note); }));
    m_keyboardObservers.push_back(center.subscribe(
        TextField::textDidChangeNotification, [this](const Notification&) { textFieldTextChange(); }, m_inputTextField.get()));
}

void QXTalkerView::stopObservingKeyboard()
{
    m_keyboardObservers.clear();
}

void QXTalkerView::onKeyboardShow(const Notification& note)
{
    if (!m_shown || m_hiding)
        return;
    double keyboardHeight = note.userInfo.get(Keyboard::frameEndKey).get("height").doubleValue();
    double width = screenWidth();
    double height = screenHeight();
    if (m_talkerType == talkerTypePicker || m_talkerType == talkerTypeSearchList) {
        slidePanel(height - keyboardHeight - m_inputViewHeight, m_inputViewHeight, nullptr, true);
        enterSearchEditing();
        return;
    }
    double ivh = m_inputViewHeight;
    slidePanel(height - keyboardHeight - ivh - 20, ivh + 20, [this, width, ivh] {
        m_textNumLabel->setFrame(Rect(10, ivh, width - 65, 13));
        if (m_talkerType == talkerTypeTextView)
            m_inputTextView->setFrame(Rect(10, 7, width - 65, ivh - 14));
    },
        true);
}

void QXTalkerView::onKeyboardHide(const Notification& note)
{
    if (!m_shown || m_hiding)
        return;
    double keyboardHeight = note.userInfo.get(Keyboard::frameEndKey).get("height").doubleValue();
    if (m_talkerType == talkerTypePicker || m_talkerType == talkerTypeSearchList) {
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
    if (m_cancelState == CancelState::SearchEditing) {
        m_cancelState = CancelState::Plain;
        m_cancelButton->setTitle("取消");
    }
    m_sureIsSearch = false;
    m_sureButton->setTitle("确定");
}

void QXTalkerView::textFieldTextChange()
{
    refreshCounter(TextEncoding::utf16Length(m_inputTextField->text()));
}

std::string QXTalkerView::currentText() const
{
    return m_talkerType == talkerTypeTextView ? m_inputTextView->text() : m_inputTextField->text();
}

void QXTalkerView::runSearch(bool fromReturnKey)
{
    auto protect = shared_from_this();
    m_sureIsSearch = false;
    m_sureButton->setTitle("确定");
    std::string text = m_searchBar->text();
    if (!text.empty() && m_searchBlock) {
        auto block = m_searchBlock;
        block(text);
        m_cancelState = CancelState::AfterSearch;
        m_cancelButton->setTitle("返回");
    }
    if (m_searchBar->isFirstResponder())
        m_searchBar->resignFirstResponder();
    if (m_cancelState == CancelState::SearchEditing) {
        m_cancelState = CancelState::Plain;
        m_cancelButton->setTitle("取消");
    }
    if (m_talkerType == talkerTypePicker)
        layoutStripAfterSearch(fromReturnKey);
}

void QXTalkerView::cancelButtonClicked()
{
    auto protect = shared_from_this();
    switch (m_cancelState) {
    case CancelState::SearchEditing:
        if (m_searchBar->isFirstResponder())
            m_searchBar->resignFirstResponder();
        m_cancelState = CancelState::Plain;
        m_cancelButton->setTitle("取消");
        m_searchBar->setText({});
        if (m_talkerType == talkerTypePicker)
            layoutStripAfterSearch(true);
        break;
    case CancelState::AfterSearch:
        m_searchBar->setText({});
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
    if (m_sureIsSearch) {
        runSearch(false);
        return;
    }
    switch (m_talkerType) {
    case talkerTypePicker: {
        if (m_dataSource.count() == 0)
            break;
        long row = m_pickerView->selectedRowInComponent(0);
        Value result;
        if (row >= 1 && static_cast<size_t>(row) < m_dataSource.count())
            result = m_dataSource.at(static_cast<size_t>(row));
        else if (m_dataSourceType == QXTalkerDataSourceType::Strings)
            result = Value("");
        else if (m_dataSourceType == QXTalkerDataSourceType::Dictionaries)
            result = Value::dictionary({ { m_showKey, Value("") } });
        else
            result = m_dataSource.at(0);
        if (auto block = m_pickerViewSelectedBlock)
            block(result);
        break;
    }
    case talkerTypeSearchList: {
        std::string joined;
        bool first = true;
        for (auto& entry : m_dataSource.isArray() ? m_dataSource.items() : std::vector<Value> {}) {
            std::string text = textOfEntry(entry);
            if (!m_mutableSelectedValues.count(text))
                continue;
            if (!first)
                joined += ',';
            joined += text;
            first = false;
        }
        if (auto block = m_pickerViewSelectedBlock)
            block(Value(joined));
        break;
    }
    case talkerTypeDate:
        if (auto block = m_datePickerSelectedBlock)
            block(m_datePicker->date().format("yyyy-MM-dd"));
        break;
    case talkerTypeTime: {
        std::string joined;
        for (size_t wheel = 0; wheel < m_timeDataSourceArray.size(); ++wheel) {
            long row = m_pickerView->selectedRowInComponent(static_cast<long>(wheel));
            auto& values = m_timeDataSourceArray[wheel];
            if (wheel)
                joined += ":";
            joined += values[static_cast<size_t>(std::clamp<long>(row, 0, static_cast<long>(values.size()) - 1))];
        }
        if (auto block = m_datePickerSelectedBlock)
            block(joined);
        break;
    }
    default:
        if (auto block = m_inputDoneBlock)
            block(currentText());
        break;
    }
    hideTalkerView();
}

bool QXTalkerView::textFieldShouldBeginEditing(TextField& field)
{
    observeKeyboard();
    if (&field == m_searchBar.get()) {
        if (m_searchBarCleanBlock) {
            auto block = m_searchBarCleanBlock;
            block();
        }
        m_cancelState = CancelState::SearchEditing;
    }
    return true;
}

bool QXTalkerView::textFieldShouldEndEditing(TextField&)
{
    if (m_touchOnTalker && !m_hiding) {
        m_touchOnTalker = false;
        // The hide runs after the field has ended editing.
        RunLoop::main().post(qx::weakLambda(this, [](QXTalkerView& self) { self.hideTalkerView(); }));
    }
    return true;
}

bool QXTalkerView::textFieldShouldReturn(TextField& field)
{
    if (&field == m_searchBar.get()) {
        runSearch(true);
        return false;
    }
    if (auto block = m_inputDoneBlock)
        block(m_inputTextField->text());
    hideTalkerView();
    return false;
}

bool QXTalkerView::textFieldShouldChangeCharactersInRange(TextField& field, TextRange range, const std::string& replacement)
{
    if (&field != m_inputTextField.get())
        return true;
    if (replacement == "\n")
        return false;
    // An edit that takes text away is always accepted; one that adds text must fit the room the
    // limit leaves once the replaced range is gone, whatever the length of that range.
    size_t currentLength = TextEncoding::utf16Length(field.text());
    size_t replacementLength = TextEncoding::utf16Length(replacement);
    if (replacementLength == 0)
        return true;
    size_t limit = static_cast<size_t>(std::max<int64_t>(0, m_inputLength));
    size_t kept = currentLength - std::min(range.length, currentLength);
    size_t room = kept < limit ? limit - kept : 0;
    if (replacementLength <= room)
        return true;
    if (room > 0 && currentLength < limit + range.length) {
        std::string text = field.text();
        std::string head = TextEncoding::substringUTF16(text, 0, range.location);
        std::string tail = TextEncoding::substringUTF16(text, range.location + range.length, currentLength - range.location - range.length);
        field.setText(head + TextEncoding::substringUTF16(replacement, 0, room) + tail);
    }
    refreshCounter(TextEncoding::utf16Length(field.text()));
    return false;
}

bool QXTalkerView::textViewShouldBeginEditing()
{
    observeKeyboard();
    return true;
}

bool QXTalkerView::textViewShouldEndEditing()
{
    if (m_touchOnTalker && !m_hiding) {
        m_touchOnTalker = false;
        RunLoop::main().post(qx::weakLambda(this, [](QXTalkerView& self) { self.hideTalkerView(); }));
    }
    return true;
}

bool QXTalkerView::textViewShouldChangeTextInRange(TextRange range, const std::string& replacement)
{
    size_t currentLength = TextEncoding::utf16Length(m_inputTextView->text());
    size_t replacementLength = TextEncoding::utf16Length(replacement);
    if (replacementLength == 0)
        return true;
    size_t limit = static_cast<size_t>(std::max<int64_t>(0, m_inputLength));
    size_t kept = currentLength - std::min(range.length, currentLength);
    return kept < limit;
}

void QXTalkerView::textViewDidChange()
{
    std::string text = m_inputTextView->text();
    size_t limit = static_cast<size_t>(std::max<int64_t>(0, m_inputLength));
    if (TextEncoding::utf16Length(text) > limit) {
        text = TextEncoding::substringUTF16(text, 0, limit);
        m_inputTextView->setText(text);
    }
    double width = screenWidth();
    double h = textHeight(text, 13, m_inputTextView->frame().width() - 10);
    double d = h < 17 ? 44 : (h > 50 ? 74 : h + 27);
    if (std::abs(d - m_inputViewHeight) > 0.01) {
        Rect frame = m_customTalkerView->frame();
        double top = frame.y() + (m_inputViewHeight - d);
        m_customTalkerView->setFrame(Rect(0, top, width, d + 20));
        m_textNumLabel->setFrame(Rect(10, d, width - 65, 13));
        m_inputTextView->setFrame(Rect(10, 7, width - 65, d - 10));
        m_inputViewHeight = d;
        postDidShow();
    }
    m_placeholderLabel->setText(text.empty() ? m_placeholder : std::string());
    refreshCounter(TextEncoding::utf16Length(text));
}

long QXTalkerView::numberOfComponentsInPickerView(PickerView&)
{
    return m_talkerType == talkerTypeTime ? static_cast<long>(m_timeDataSourceArray.size()) : 1;
}

long QXTalkerView::pickerViewNumberOfRowsInComponent(PickerView&, long component)
{
    if (m_talkerType == talkerTypeTime) {
        if (component < 0 || static_cast<size_t>(component) >= m_timeDataSourceArray.size())
            return 0;
        return static_cast<long>(m_timeDataSourceArray[static_cast<size_t>(component)].size());
    }
    return m_dataSource.isArray() ? static_cast<long>(m_dataSource.count()) : 0;
}

std::string QXTalkerView::pickerViewTitleForRow(PickerView&, long row, long component)
{
    if (m_talkerType == talkerTypeTime) {
        if (component < 0 || static_cast<size_t>(component) >= m_timeDataSourceArray.size())
            return {};
        auto& values = m_timeDataSourceArray[static_cast<size_t>(component)];
        if (row < 0 || static_cast<size_t>(row) >= values.size())
            return {};
        std::string unit = static_cast<size_t>(component) < m_timeUnits.size() ? m_timeUnits[static_cast<size_t>(component)] : std::string();
        return values[static_cast<size_t>(row)] + " " + unit;
    }
    if (row < 0 || static_cast<size_t>(row) >= m_dataSource.count())
        return {};
    return textOfEntry(m_dataSource.at(static_cast<size_t>(row)));
}

std::optional<double> QXTalkerView::pickerViewRowHeightForComponent(PickerView&, long)
{
    return screenWidth() / 320 * 35;
}

void QXTalkerView::pickerViewDidSelectRow(PickerView&, long row, long)
{
    if (m_talkerType != talkerTypePicker || m_dataSource.count() == 0)
        return;
    std::string text;
    if ((row >= 1 || m_dataSourceType == QXTalkerDataSourceType::Models) && static_cast<size_t>(row) < m_dataSource.count())
        text = textOfEntry(m_dataSource.at(static_cast<size_t>(row)));
    addSelectedCellTextView(text);
}

long QXTalkerView::tableViewNumberOfRowsInSection(TableView&, long)
{
    return m_talkerType == talkerTypeSearchList && m_dataSource.isArray() ? static_cast<long>(m_dataSource.count()) : 0;
}

std::shared_ptr<TableViewCell> QXTalkerView::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<QXTalkerTableViewCell>(table.dequeueReusableCell(reuseIdentifier));
    if (!cell)
        cell = std::make_shared<QXTalkerTableViewCell>(TableViewCellStyle::Subtitle, reuseIdentifier);
    std::string text = textOfEntry(m_dataSource.at(static_cast<size_t>(indexPath.row)));
    cell->refreshWithTitle(text, heightForEntryText(text), m_mutableSelectedValues.count(text) > 0);
    return cell;
}

double QXTalkerView::tableViewHeightForRow(const IndexPath& indexPath) const
{
    if (static_cast<size_t>(indexPath.row) >= m_dataSource.count())
        return 0;
    return heightForEntryText(textOfEntry(m_dataSource.at(static_cast<size_t>(indexPath.row))));
}

void QXTalkerView::tableViewDidSelectRow(const IndexPath& indexPath)
{
    if (static_cast<size_t>(indexPath.row) >= m_dataSource.count())
        return;
    std::string text = textOfEntry(m_dataSource.at(static_cast<size_t>(indexPath.row)));
    if (m_mutableSelectedValues.count(text))
        m_mutableSelectedValues.erase(text);
    else
        m_mutableSelectedValues[text] = text;
    m_tableView->deselectRow(indexPath, false);
    m_tableView->reloadRows({ indexPath }, TableViewRowAnimation::None);
}

void QXTalkerView::touchesEnded(const TouchList& touches)
{
    if (touches.empty() || !m_shown)
        return;
    auto protect = shared_from_this();
    Point point = touches.front()->locationInView(this);
    if (m_customTalkerView->frame().contains(point)) {
        m_touchOnTalker = true;
        return;
    }
    if (m_talkerType == talkerTypeTextView || m_talkerType == talkerTypeTextField) {
        if (auto block = m_inputFaildBlock)
            block(currentText());
    }
    hideTalkerView();
}
