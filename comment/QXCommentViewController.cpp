#include "comment/QXCommentViewController.h"

#include "comment/CommentChatMessage.h"
#include "comment/QXCommentNotifications.h"
#include "comment/QXCommentTableViewCell.h"
#include "comment/QXCommentThread.h"
#include "comment/QXCommentVoicePlayer.h"
#include "comment/QXCommentVoiceRecorder.h"
#include "comment/QXEmojiKeyboardView.h"
#include "comment/QXSendingConmmentMessage.h"
#include "comment/QXShareKeyboardView.h"
#include "foundation/QXAlertView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Regex.h"
#include "platform/base/TextEncoding.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextView.h"
#include "platform/ui/TextViewDelegate.h"

#include <cmath>

using namespace qx;

namespace {

// The text field's font.
Font inputFont()
{
    return Font::systemFontOfSize(15);
}

// One line of the text field's font, taken up to the next whole point.
double inputLineHeight(double width)
{
    return std::ceil(QXCommonUtil::countSizeWithText(Value("一"), { width, 3.4e38 }, inputFont()).height);
}

constexpr const char* textTooLongTitle = "文本超长";

// The input bar: its controls keep their places against the bar's edges whatever its height.
class CommentInputBar final : public View {
public:
    using View::View;

    std::string className() const override { return "CommentInputBar"; }

    void setControls(std::shared_ptr<Button> voice, std::shared_ptr<TextView> text, std::shared_ptr<Button> record,
        std::shared_ptr<Button> emoji, std::shared_ptr<Button> more)
    {
        m_voice = std::move(voice);
        m_text = std::move(text);
        m_record = std::move(record);
        m_emoji = std::move(emoji);
        m_more = std::move(more);
        for (auto& control : std::initializer_list<std::shared_ptr<View>> { m_voice, m_text, m_record, m_emoji, m_more })
            addSubview(control);
        place();
    }

    void setFrame(const Rect& frame) override
    {
        View::setFrame(frame);
        place();
    }

private:
    void place()
    {
        if (!m_voice)
            return;
        double w = bounds().width();
        double h = bounds().height();
        m_voice->setFrame({ 0, h - 5 - 40, 40, 40 });
        Rect field { 45, 8, std::max(0.0, w - 85 - 45), std::max(0.0, h - 16) };
        m_text->setFrame(field);
        m_record->setFrame(field);
        m_emoji->setFrame({ w - 40 - 40, h - 5 - 40, 40, 40 });
        m_more->setFrame({ w - 40, h - 5 - 40, 40, 40 });
    }

    std::shared_ptr<Button> m_voice;
    std::shared_ptr<TextView> m_text;
    std::shared_ptr<Button> m_record;
    std::shared_ptr<Button> m_emoji;
    std::shared_ptr<Button> m_more;
};

std::shared_ptr<Button> modeButton(int tag, const char* normal, const char* highlighted)
{
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setTag(tag);
    button->setImage(ImageCatalog::named(normal), ControlStateNormal);
    button->setImage(ImageCatalog::named(highlighted), ControlStateHighlighted);
    return button;
}

void setButtonImages(Button& button, const std::string& normal, const std::string& highlighted)
{
    button.setImage(ImageCatalog::named(normal), ControlStateNormal);
    button.setImage(ImageCatalog::named(highlighted), ControlStateHighlighted);
}

void setOwnImages(Button& button)
{
    switch (button.tag()) {
    case 1:
        setButtonImages(button, "icon_chat_input_voice0", "icon_chat_input_voice1");
        break;
    case 2:
        setButtonImages(button, "icon_chat_input_emotion0", "icon_chat_input_emotion1");
        break;
    case 3:
        setButtonImages(button, "icon_chat_input_add0", "icon_chat_input_add1");
        break;
    default:
        break;
    }
}

std::string formatLimit(const char* format)
{
    std::string text = format;
    auto at = text.find("%d");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(QXCommentViewController::textLengthLimit));
    return text;
}

} // namespace

class QXCommentViewController::TextViewAdapter final : public TextViewDelegate {
public:
    explicit TextViewAdapter(std::weak_ptr<QXCommentViewController> owner)
        : m_owner(std::move(owner))
    {
    }
    bool textViewShouldBeginEditing(TextView&) override
    {
        auto owner = m_owner.lock();
        return !owner || owner->textViewShouldBeginEditing();
    }
    bool textViewShouldChangeTextInRange(TextView&, TextRange range, const std::string& replacement) override
    {
        auto owner = m_owner.lock();
        return !owner || owner->textViewShouldChangeTextInRange(range, replacement);
    }
    void textViewDidChange(TextView&) override
    {
        if (auto owner = m_owner.lock())
            owner->textViewDidChange();
    }

private:
    std::weak_ptr<QXCommentViewController> m_owner;
};

QXCommentViewController::QXCommentViewController() = default;

QXCommentViewController::~QXCommentViewController()
{
    if (m_thread)
        m_thread->stop();
}

double QXCommentViewController::screenWidth() const
{
    return Screen::mainScreen().bounds().width();
}

double QXCommentViewController::screenHeight() const
{
    return Screen::mainScreen().bounds().height();
}

const std::string& QXCommentViewController::beAtedActors() const
{
    static const std::string none;
    return m_thread ? m_thread->beAtedActors() : none;
}

void QXCommentViewController::viewDidLoad()
{
    // Leaving the thread does not cancel the requests of the application, and the screen keeps its
    // own list rather than the shared one.
    setIsNeedCancelAllRequest(*this, false);
    setIsNeedTableView(*this, false);
    ViewController::viewDidLoad();
    if (auto bar = ownBarWithTable(*this); bar && bar->leftButton())
        bar->leftButton()->setImage(ImageCatalog::named("icon_close_filter"));

    m_thread = QXCommentThread::create(m_objTplId, m_objInstanceId, m_context);
    m_thread->setListChangedBlock(weakCallback(this, &QXCommentViewController::fitChatListVisibleAnimated));
    m_thread->setStepBlock(weakLambda(this, [](QXCommentViewController& self) {
        if (self.m_voiceRecorder && self.m_voiceRecorder->isRecording())
            self.m_voiceRecorder->recordingSecondPassed();
    }));
    m_voicePlayer = std::make_shared<QXCommentVoicePlayer>(m_thread);
    m_voicesChangedSubscription = m_voicePlayer->observeVoicesChanged(weakLambda(this, [](QXCommentViewController& self) {
        if (self.m_chatListTableView)
            self.m_chatListTableView->reloadData();
    }));
    m_thread->start(weakLambda(this, [](QXCommentViewController& self, QXCommentThread::StartOutcome outcome) {
        if (outcome == QXCommentThread::StartOutcome::NotConfigured) {
            auto alert = QXAlertView::initWithTitle(Value(QXCommentThread::notConfiguredTitle), Value(QXCommentThread::notConfiguredMessage),
                Value("知道了"), Value());
            alert->setClickedButtonAtIndexBlock(weakLambda(&self, [](QXCommentViewController& screen, int64_t) { screen.dismissViewControllerAnimated(true); }));
            alert->show();
        } else if (outcome == QXCommentThread::StartOutcome::FormLoadFailed)
            QXProgressHUD::alertWithTitle(Value(QXCommentThread::formLoadFailedTitle), Value());
        else
            self.createUI();
    }));
}

// MARK: - Views

void QXCommentViewController::createUI()
{
    if (m_chatListTableView)
        return;
    double W = screenWidth();
    double H = screenHeight();
    auto bar = customNavigationBar(*this);
    if (auto back = bar ? bar->leftButton() : nullptr) {
        // The close button runs the screen's own close path instead of the bar's plain dismissal.
        back->addTarget(this, "backAction", ControlEventTouchUpInside, weakLambda(this, [](QXCommentViewController& self, Control&) { self.backAction(); }));
    }
    auto root = view();
    root->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1));
    auto self = qx::sharedFrom(this);

    m_chatListTableView = std::make_shared<TableView>(Rect(0, 0, W, H));
    m_chatListTableView->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1));
    m_chatListTableView->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    m_chatListTableView->setDataSource(self);
    m_chatListTableView->setTableDelegate(self);
    m_chatListTableView->setContentInset({ navigationBarHeight, 0, barHeight, 0 });
    m_chatListTableView->setScrollIndicatorInsets({ navigationBarHeight, 0, barHeight, -3 });
    // A short thread starts under the navigation bar, not behind it.
    m_chatListTableView->setContentOffset({ 0, -navigationBarHeight });
    auto tap = std::make_shared<TapGestureRecognizer>();
    // A tap on a bubble still reaches the bubble; the list only puts the input away.
    tap->setCancelsTouchesInView(false);
    tap->addAction(weakLambda(this, [](QXCommentViewController& screen, GestureRecognizer&) { screen.endInput(); }));
    m_chatListTableView->addGestureRecognizer(tap);

    m_voiceButton = modeButton(1, "icon_chat_input_voice0", "icon_chat_input_voice1");
    m_emojiButton = modeButton(2, "icon_chat_input_emotion0", "icon_chat_input_emotion1");
    m_attachmentsButton = modeButton(3, "icon_chat_input_add0", "icon_chat_input_add1");
    for (auto& button : { m_voiceButton, m_emojiButton, m_attachmentsButton })
        button->addAction(ControlEventTouchUpInside, weakLambda(this, [](QXCommentViewController& screen, Control& sender) { screen.inputTypeChange(static_cast<Button&>(sender)); }));

    m_inputTextView = std::make_shared<TextView>();
    m_inputTextView->setFont(inputFont());
    // Two lines of this font fill the field of a two-line bar exactly.
    m_inputTextView->setTextContainerInset({ 2, 5, 2, 5 });
    m_inputTextView->setCornerRadius(5);
    m_inputTextView->setBorderWidth(0.5);
    m_inputTextView->setBorderColor(QXColorMaker::grayA3A3A3WithAlpha(0.6));
    m_inputTextView->setReturnKeyType(ReturnKeyType::Send);
    m_inputTextView->setEnablesReturnKeyAutomatically(true);
    m_textViewAdapter = std::make_shared<TextViewAdapter>(self);
    m_inputTextView->setTextDelegate(m_textViewAdapter);

    m_voiceRecorder = QXCommentVoiceRecorder::create(m_thread, root);

    auto inputBar = std::make_shared<CommentInputBar>(Rect(-0.5, H - barHeight, W + 1, barHeight));
    // The platform's translucent extra-light blur, drawn as a nearly opaque white.
    inputBar->setBackgroundColor(Color::fromWhite(0.97, 0.94));
    inputBar->setBorderWidth(0.5);
    inputBar->setBorderColor(QXColorMaker::grayA3A3A3WithAlpha(0.6));
    inputBar->setControls(m_voiceButton, m_inputTextView, m_voiceRecorder->recordButton(), m_emojiButton, m_attachmentsButton);
    m_inputWindow = inputBar;

    m_emojiKeyboardView = QXEmojiKeyboardView::initWithFrame({ 0, H, W, panelHeight }, m_inputTextView);
    m_emojiKeyboardView->addTargetWithSendAction(weakLambda(this, [](QXCommentViewController& screen, QXEmojiKeyboardView&) { screen.sendEmoji(); }));
    m_shareKeyboardView = QXShareKeyboardView::initWithFrame({ 0, H, W, panelHeight });
    m_shareKeyboardView->setSelectDoneBlock(weakCallback(this, &QXCommentViewController::shareItemSelected));

    // Under the navigation bar, which stays on top.
    auto navigationBar = customNavigationBar(*this);
    for (auto& part : std::initializer_list<std::shared_ptr<View>> { m_chatListTableView, m_inputWindow, m_emojiKeyboardView, m_shareKeyboardView }) {
        if (navigationBar && navigationBar->superview() == root)
            root->insertSubviewBelow(part, navigationBar.get());
        else
            root->addSubview(part);
    }

    auto& center = NotificationCenter::defaultCenter();
    m_keyboardShowSubscription = center.subscribe(Keyboard::willShowNotification, weakCallback(this, &QXCommentViewController::onKeyboardShow));
    m_keyboardHideSubscription = center.subscribe(Keyboard::willHideNotification, weakCallback(this, &QXCommentViewController::onKeyboardHide));
    fitChatListVisibleAnimated(false);
}

void QXCommentViewController::fitChatListVisibleAnimated(bool animated)
{
    if (!m_chatListTableView)
        return;
    m_chatListTableView->reloadData();
    double listHeight = m_chatListHeight > 0 ? m_chatListHeight : m_chatListTableView->frame().height();
    // The rows of the list's end, and a screenful more for a glide there, are measured before the
    // end is taken from the content's size: a row measured as the list glides past it would move
    // the end the glide aims at.
    m_chatListTableView->measureRowsAtEnd(animated ? 2 * listHeight : listHeight);
    double contentHeight = m_chatListTableView->contentSize().height;
    // Voice mode brings the bar down to one line, a movement that may still be under way.
    double bar = !m_inputWindow || m_inputBarType == InputBarType::Voice ? barHeight : m_inputWindow->frame().height();
    // The list's scrolling ends where the newest bubble stands on the bar, so that a drag let go
    // settles there too, however many lines the bar holds.
    EdgeInsets inset = m_chatListTableView->contentInset();
    inset.bottom = bar;
    m_chatListTableView->setContentInset(inset);
    EdgeInsets indicatorInset = m_chatListTableView->scrollIndicatorInsets();
    indicatorInset.bottom = bar;
    m_chatListTableView->setScrollIndicatorInsets(indicatorInset);
    // The newest bubble ends at the bar's top. The room above the bar begins under the navigation
    // bar (the list's top inset): a thread too short to fill it stays at its start rather than
    // sliding its first bubbles behind the navigation bar, and one that fills it only partly
    // scrolls as far as its newest bubble needs.
    double end = std::max(contentHeight - listHeight + bar, -inset.top);
    // A glide starts at most a screenful above the end, over the rows just measured.
    if (animated && m_chatListTableView->contentOffset().y < end - listHeight)
        m_chatListTableView->setContentOffset({ 0, end - listHeight });
    m_chatListTableView->setContentOffset({ 0, end }, animated);
}

long QXCommentViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    return m_thread ? static_cast<long>(m_thread->dataSourceArray().size()) : 0;
}

std::optional<double> QXCommentViewController::tableViewHeightForRow(TableView&, const IndexPath& indexPath)
{
    if (!m_thread || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= m_thread->dataSourceArray().size())
        return 0.0;
    return m_thread->dataSourceArray()[static_cast<size_t>(indexPath.row)]->chatMessageSize().height + QXCommentTableViewCell::rowHeightAboveContent;
}

std::optional<double> QXCommentViewController::tableViewEstimatedHeightForRow(TableView&, const IndexPath& indexPath)
{
    if (!m_thread || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= m_thread->dataSourceArray().size())
        return std::nullopt;
    return m_thread->dataSourceArray()[static_cast<size_t>(indexPath.row)]->estimatedChatMessageHeight() + QXCommentTableViewCell::rowHeightAboveContent;
}

std::shared_ptr<TableViewCell> QXCommentViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<QXCommentTableViewCell>(table.dequeueReusableCell(QXCommentTableViewCell::reuseIdentifier));
    if (!cell) {
        cell = std::make_shared<QXCommentTableViewCell>();
        cell->setDelegate(qx::sharedFrom(this));
    }
    if (m_thread && indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < m_thread->dataSourceArray().size())
        cell->refreshWithCommentMessageModel(m_thread->dataSourceArray()[static_cast<size_t>(indexPath.row)]);
    return cell;
}

void QXCommentViewController::scrollViewWillBeginDragging(ScrollView& scrollView)
{
    ViewController::scrollViewWillBeginDragging(scrollView);
    if (&scrollView == m_chatListTableView.get())
        endInput();
}

// MARK: - Input modes

void QXCommentViewController::inputTypeChange(Button& sender)
{
    auto protect = sender.shared_from_this();
    sender.setUserInteractionEnabled(false);
    if (m_inputBarType != InputBarType::Text)
        resetInputButtons();
    auto wanted = static_cast<InputBarType>(sender.tag());
    if (m_inputBarType != wanted) {
        setButtonImages(sender, "icon_chat_input_keyboard0", "icon_chat_input_keyboard1");
        m_inputBarType = wanted;
    } else
        m_inputBarType = InputBarType::Text;
    refreshChatInputToolBar();
    sender.setUserInteractionEnabled(true);
}

void QXCommentViewController::resetInputButtons()
{
    double W = screenWidth();
    double H = screenHeight();
    switch (m_inputBarType) {
    case InputBarType::Voice:
        setOwnImages(*m_voiceButton);
        break;
    case InputBarType::Emoji: {
        setOwnImages(*m_emojiButton);
        auto panel = m_emojiKeyboardView;
        View::animate(moveSeconds, [panel, W, H] { panel->setFrame({ 0, H, W, panelHeight }); });
        break;
    }
    case InputBarType::Share: {
        setOwnImages(*m_attachmentsButton);
        auto panel = m_shareKeyboardView;
        View::animate(moveSeconds, [panel, W, H] { panel->setFrame({ 0, H, W, panelHeight }); });
        break;
    }
    case InputBarType::Text:
        break;
    }
}

void QXCommentViewController::refreshChatInputToolBar()
{
    double W = screenWidth();
    double H = screenHeight();
    m_inputTextView->setHidden(false);
    m_voiceRecorder->recordButton()->setHidden(true);
    auto bar = m_inputWindow;
    auto list = m_chatListTableView;
    switch (m_inputBarType) {
    case InputBarType::Text:
        m_inputTextView->becomeFirstResponder();
        textViewDidChange();
        break;
    case InputBarType::Voice: {
        m_inputTextView->resignFirstResponder();
        m_inputTextView->setHidden(true);
        m_voiceRecorder->recordButton()->setHidden(false);
        m_chatListHeight = H;
        // The record button folds with the bar, and its title is placed while the fold begins:
        // once the fold has ended it is placed again, in the middle of the button's one line.
        View::animate(moveSeconds, [bar, list, W, H] {
            bar->setFrame({ 0, H - barHeight, W, barHeight });
            list->setFrame({ 0, 0, W, H });
        }, weakLambda(m_voiceRecorder->recordButton(), [](Button& record, bool) { record.setNeedsLayout(); }));
        // A panel going down tells nothing else: the thread comes down with the bar.
        fitChatListVisibleAnimated(true);
        break;
    }
    case InputBarType::Emoji:
    case InputBarType::Share: {
        m_inputTextView->resignFirstResponder();
        std::shared_ptr<View> panel = m_inputBarType == InputBarType::Emoji ? std::static_pointer_cast<View>(m_emojiKeyboardView) : std::static_pointer_cast<View>(m_shareKeyboardView);
        m_chatListHeight = H - panelHeight;
        View::animate(moveSeconds, [panel, bar, list, W, H] {
            panel->setFrame({ 0, H - panelHeight, W, panelHeight });
            Rect frame = bar->frame();
            if (frame.maxY() + panelHeight > H)
                bar->setFrame({ 0, H - panelHeight - frame.height(), W, frame.height() });
            list->setFrame({ 0, 0, W, H - panelHeight });
        });
        fitChatListVisibleAnimated(true);
        break;
    }
    }
}

void QXCommentViewController::endInput()
{
    view()->endEditing(true);
    if (!m_inputWindow)
        return;
    double W = screenWidth();
    double H = screenHeight();
    Rect frame = m_inputWindow->frame();
    if (frame.maxY() < H - 1) {
        auto emoji = m_emojiKeyboardView;
        auto share = m_shareKeyboardView;
        auto bar = m_inputWindow;
        auto list = m_chatListTableView;
        m_chatListHeight = H;
        View::animate(moveSeconds, [=] {
            emoji->setFrame({ 0, H, W, panelHeight });
            share->setFrame({ 0, H, W, panelHeight });
            bar->setFrame({ 0, H - frame.height(), W, frame.height() });
            list->setFrame({ 0, 0, W, H });
        });
        fitChatListVisibleAnimated(true);
    }
}

void QXCommentViewController::onKeyboardShow(const Notification& note)
{
    if (!m_inputWindow)
        return;
    double K = note.userInfo.get(Keyboard::frameEndKey).get("height").doubleValue();
    if (K < panelHeight)
        return;
    double W = screenWidth();
    double H = screenHeight();
    auto bar = m_inputWindow;
    auto list = m_chatListTableView;
    double height = bar->frame().height();
    m_chatListHeight = H - K;
    View::animate(moveSeconds, [=] {
        bar->setFrame({ 0, H - K - height, W, height });
        list->setFrame({ 0, 0, W, H - K });
    });
    fitChatListVisibleAnimated(true);
}

void QXCommentViewController::onKeyboardHide(const Notification& note)
{
    if (!m_inputWindow)
        return;
    double K = note.userInfo.get(Keyboard::frameEndKey).get("height").doubleValue();
    double W = screenWidth();
    double H = screenHeight();
    auto bar = m_inputWindow;
    auto list = m_chatListTableView;
    Rect frame = bar->frame();
    if (m_inputBarType == InputBarType::Voice) {
        // Voice mode already sends the bar to the bottom at one line's height; the keyboard going
        // (told once that move has begun) takes it to the same place.
        m_chatListHeight = H;
        View::animate(moveSeconds, [=] {
            list->setFrame({ 0, 0, W, H });
            bar->setFrame({ 0, H - barHeight, W, barHeight });
        });
        fitChatListVisibleAnimated(true);
        return;
    }
    bool panelOpening = m_inputBarType == InputBarType::Emoji || m_inputBarType == InputBarType::Share;
    // When a panel takes the keyboard's place, the bar comes to rest on the panel, not the bottom.
    double drop = panelOpening ? K - panelHeight : K;
    double listHeight = panelOpening ? H - panelHeight : H;
    m_chatListHeight = listHeight;
    View::animate(moveSeconds, [=] {
        list->setFrame({ 0, 0, W, listHeight });
        bar->setFrame({ 0, frame.y() + drop, W, frame.height() });
    });
    fitChatListVisibleAnimated(true);
}

// MARK: - The text

double QXCommentViewController::barHeightForTextHeight(double textHeight, double lineHeight)
{
    // One line keeps the bar at its resting height whatever the font's line height is (below 20
    // points on the phone, a little above with the fonts here).
    if (textHeight < 20 || textHeight <= lineHeight)
        return barHeight;
    // At most three whole lines (74 points with the phone's 18-point lines): a longer text scrolls
    // in the text view, which keeps the line typed on in view.
    if (textHeight > 2 * lineHeight)
        return shownLines * lineHeight + 20;
    return textHeight + 20;
}

double QXCommentViewController::tallestBarHeight()
{
    // One character's line is as high at any width.
    double line = inputLineHeight(1000);
    return barHeightForTextHeight(shownLines * line, line);
}

std::string QXCommentViewController::textCutToLimit(const std::string& text, size_t utf16Limit)
{
    std::u16string units = TextEncoding::utf8ToUTF16(text);
    if (units.size() <= utf16Limit)
        return text;
    size_t keep = utf16Limit;
    // Half of a character outside the basic plane would leave a broken text: keep it whole or not at all.
    if (keep > 0 && units[keep - 1] >= 0xD800 && units[keep - 1] <= 0xDBFF)
        --keep;
    units.resize(keep);
    return TextEncoding::utf16ToUTF8(units);
}

void QXCommentViewController::setInputText(const std::string& text)
{
    m_inputTextView->setText(text);
    // A text set by the screen sizes the bar and keeps the limit as typing does.
    textViewDidChange();
}

bool QXCommentViewController::textViewShouldBeginEditing()
{
    resetInputButtons();
    m_inputBarType = InputBarType::Text;
    return true;
}

void QXCommentViewController::textViewDidChange()
{
    if (!m_inputTextView || !m_inputWindow)
        return;
    const std::string& text = m_inputTextView->text();
    if (TextEncoding::utf16Length(text) > textLengthLimit) {
        m_inputTextView->setText(textCutToLimit(text, textLengthLimit));
        QXProgressHUD::alertWithTitle(Value(textTooLongTitle), Value(formatLimit("文字量超过最大限度[%d字]，超过部分已被截断！")));
    }
    // In voice mode the bar shows the record button at one line's height, whatever the text.
    if (m_inputBarType == InputBarType::Voice)
        return;
    double width = m_inputTextView->frame().width() - 10;
    double h = QXCommonUtil::countSizeWithText(Value(m_inputTextView->text()), { width, 3.4e38 }, inputFont()).height;
    double height = barHeightForTextHeight(std::ceil(h), inputLineHeight(width));
    Rect frame = m_inputWindow->frame();
    if (height != frame.height()) {
        m_inputWindow->setFrame({ 0, frame.y() + frame.height() - height, screenWidth(), height });
        // The bar grows over the list's end: the newest bubble moves up with the bar's top.
        fitChatListVisibleAnimated(true);
    }
    if (m_emojiKeyboardView)
        m_emojiKeyboardView->setFrame(m_emojiKeyboardView->frame());
}

bool QXCommentViewController::textViewShouldChangeTextInRange(TextRange range, const std::string& replacement)
{
    std::string text = m_inputTextView->text();
    if (replacement == "\n") {
        if (QXCommentThread::isBlankText(text)) {
            auto alert = std::make_shared<AlertView>("不能发送空白消息", "", std::weak_ptr<AlertViewDelegate>(), std::string("确定"));
            alert->show();
            setInputText("");
            return false;
        }
        if (m_thread) {
            std::string error;
            if (!m_thread->sendTextMessage(text, &error) && !error.empty())
                QXProgressHUD::alertWithTitle(Value(error), Value());
        }
        setInputText("");
        return false;
    }
    size_t length = TextEncoding::utf16Length(text);
    if (range.length != 1 && length >= textLengthLimit) {
        QXProgressHUD::alertWithTitle(Value(textTooLongTitle), Value(formatLimit("请勿输入超过[%d字]")));
        return false;
    }
    if (range.length == 1) {
        static const Regex trailingMention("@(.*?) $");
        if (trailingMention.firstMatch(text)) {
            setInputText(trailingMention.replaceAll(text, ""));
            return false;
        }
        return true;
    }
    if (replacement == "@") {
        showActorListForType(ActorPurpose::Mention);
        return false;
    }
    return true;
}

void QXCommentViewController::sendEmoji()
{
    if (m_inputTextView)
        textViewShouldChangeTextInRange({ TextEncoding::utf16Length(m_inputTextView->text()), 0 }, "\n");
}

void QXCommentViewController::appendMention(const std::string& userName, const std::string& userId, const std::string& positionId)
{
    // The text view then takes the keyboard from whatever mode the bar is in, and the bar takes the
    // height of the text with its mention.
    setInputText(m_inputTextView->text() + "@" + userName + " ");
    focusInputText();
    if (m_thread)
        m_thread->setBeAtedActors(m_thread->beAtedActors() + "|" + userId + "," + positionId);
}

void QXCommentViewController::focusInputText()
{
    // The mode is left as it is until the text view asks to begin editing: that is where the open
    // panel goes down and its button gets its own images back (textViewShouldBeginEditing). Voice
    // mode hides the text view, which cannot take the keyboard while hidden.
    m_inputTextView->setHidden(false);
    m_voiceRecorder->recordButton()->setHidden(true);
    m_inputTextView->becomeFirstResponder();
    textViewDidChange();
}

// MARK: - Closing

void QXCommentViewController::backAction()
{
    if (m_closing)
        return;
    if (m_thread && m_thread->hasUnsentMessages()) {
        auto alert = QXAlertView::initWithTitle(Value(QXCommentThread::notConfiguredTitle), Value(QXCommentThread::unsentMessagesQuestion),
            Value("留下"), Value("关闭"));
        alert->setClickedButtonAtIndexBlock(weakLambda(this, [](QXCommentViewController& self, int64_t index) {
            if (index == 1)
                self.close();
        }));
        alert->show();
        return;
    }
    close();
}

void QXCommentViewController::close()
{
    if (m_closing)
        return;
    m_closing = true;
    if (auto playing = m_voicePlayer ? m_voicePlayer->playingMessage() : nullptr; playing && playing->playing())
        m_voicePlayer->stopAudioPlay();
    if (m_thread)
        m_thread->close();
    else
        NotificationCenter::defaultCenter().post(QXCommentNotifications::haveReadCommentMessage);
    dismissViewControllerAnimated(true);
}
