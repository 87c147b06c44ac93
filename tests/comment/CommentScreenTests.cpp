// The comment screen: its input bar and modes, the text rules, press to talk, voice playback, the
// participant chooser and the screen's actions, over the development server on the virtual clock.

#include "attachments/QXCameraCheck.h"
#include "comment/CommentMessageFiles.h"
#include "comment/QXCommentMessage.h"
#include "comment/QXChooseCommentActorViewController.h"
#include "comment/QXCommentTableViewCell.h"
#include "comment/QXEmojiKeyboardView.h"
#include "comment/QXShareKeyboardView.h"
#include "foundation/QXAlertView.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/base/FileSystem.h"
#include "platform/base/TextEncoding.h"
#include "platform/media/AudioPlayer.h"
#include "platform/media/AudioRecorder.h"
#include "platform/media/CameraDevice.h"
#include "platform/media/WavFile.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextView.h"
#include "tests/comment/CommentScreenTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using qx::Rect;
using qx::Value;
using Mode = QXCommentViewController::InputBarType;

namespace {

// Compares field by field, so a failure names the coordinate that is off together with the
// caller's label. The checks are EXPECTs: all four run even when the first fails, and the test
// goes on afterwards.
void expectScreenRect(const Rect& actual, const Rect& expected, const std::string& what)
{
    EXPECT_DOUBLE_EQ(actual.x(), expected.x()) << what;
    EXPECT_DOUBLE_EQ(actual.y(), expected.y()) << what;
    EXPECT_DOUBLE_EQ(actual.width(), expected.width()) << what;
    EXPECT_DOUBLE_EQ(actual.height(), expected.height()) << what;
}

// Whether an alert on screen shows the text; every alert then goes, so that the next check sees
// only what comes after.
bool alertShown(const std::string& text)
{
    // Alerts may be raised from work still queued on the run loop, so the queue is drained before
    // looking.
    qx::RunLoop::main().runUntilIdle();
    bool found = false;
    for (auto& alert : qx::AlertView::visibleAlerts()) {
        if (!alert->findViewsWithText(text).empty())
            found = true;
    }
    // Button 0 is pressed without animation on what is showing, whether or not the text was found.
    // A caller that checks two alerts in a row must therefore trigger the second one after this
    // call.
    for (auto& alert : qx::AlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(0, false);
    // Whatever the dismissals queued runs here, before the caller's next step, so it cannot mix
    // with what the test does next.
    qx::RunLoop::main().runUntilIdle();
    return found;
}

} // namespace

// open() returns with the first poll answered and the animations ended, so positions can be read
// at once. The list reaches down behind the bar, and its end is therefore scrolled 50 points, the
// bar's height, further than the content alone would need.
TEST_F(CommentScreenTest, TheThreadOpensAsBubblesAboveTheBarWithTheNewestJustAboveIt)
{
    open();
    auto list = screen->chatListTableView();
    // A long thread is a precondition: the offset checked below holds only when the content is
    // taller than the screen.
    ASSERT_GT(list->numberOfRowsInSection(0), 300);
    // In text mode the bar is one point wider than the screen and starts half a point to the left,
    // so it runs from -0.5 to 320.5 and sticks out by half a point on both sides.
    expectScreenRect(screen->inputWindow()->frame(), { -0.5, 568 - 50, 321, 50 }, "bar");
    expectScreenRect(list->frame(), { 0, 0, 320, 568 }, "list");
    // The last bubble sits just above the bar.
    EXPECT_DOUBLE_EQ(list->contentOffset().y, list->contentSize().height - 568 + 50);
    // Pending layout is run first, so that the last row has its cell when it is asked for.
    list->layoutIfNeeded();
    long last = list->numberOfRowsInSection(0) - 1;
    auto cell = std::dynamic_pointer_cast<QXCommentTableViewCell>(list->cellForRow(qx::IndexPath::forRow(last, 0)));
    ASSERT_TRUE(cell);
    // The same message object is expected, not an equal one: the thread keeps its messages oldest
    // first, and the last row shows the back of that array.
    EXPECT_EQ(cell->messageModel(), screen->thread()->dataSourceArray().back());
    // The emoji panel already exists at this point but is parked at or below the lower edge of the
    // 568-point screen.
    EXPECT_TRUE(screen->emojiKeyboardView()->frame().y() >= 568);
}

// Whatever rises under the bar (the keyboard or a panel), the thread moves up with it: the list ends
// above it, and the newest bubble stands just above the bar, wholly in sight.
TEST_F(CommentScreenTest, TheNewestBubbleStaysJustAboveTheBarWhenTheKeyboardOrAPanelRises)
{
    struct Case {
        const char* name;
        std::function<void()> raise;
    };
    // The table is built before open() has made the screen. That works because the closures read
    // the fixture's screen member when they are called, not when they are created.
    const Case cases[] = {
        { "the keyboard", [&] { screen->inputTextView()->becomeFirstResponder(); } },
        { "the emoji panel", [&] { screen->inputTypeChange(*screen->emojiButton()); } },
        { "the share panel", [&] { screen->inputTypeChange(*screen->attachmentsButton()); } },
        { "the emoji panel in the keyboard's place",
            [&] {
                // The keyboard has to be fully up before the button is tapped; otherwise this case
                // would test a panel rising from the bottom, as the second case does.
                screen->inputTextView()->becomeFirstResponder();
                finishAnimations();
                screen->inputTypeChange(*screen->emojiButton());
            } },
    };
    open();
    auto list = screen->chatListTableView();
    ASSERT_GT(list->numberOfRowsInSection(0), 300);
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.raise();
        finishAnimations();
        // With the 216-point keyboard or panel up, the bar's lower edge is at 568 - 216 = 352,
        // which is also the list's new height. The bar covers the end of the list, so the newest
        // bubble has to stop at the bar's top and not at 352.
        Rect bar = screen->inputWindow()->frame();
        EXPECT_DOUBLE_EQ(bar.maxY(), 568 - 216);
        EXPECT_DOUBLE_EQ(list->frame().height(), 568 - 216) << "the list ends where the keyboard or panel begins";
        list->layoutIfNeeded();
        qx::IndexPath last = qx::IndexPath::forRow(list->numberOfRowsInSection(0) - 1, 0);
        // Converting from the list's coordinates to those of the screen's view takes the scroll
        // offset into account, so this is where the row is seen and not where it lies in the
        // content.
        Rect lastRow = list->convertRectTo(list->rectForRow(last), screen->view().get());
        EXPECT_DOUBLE_EQ(lastRow.maxY(), bar.y()) << "the newest bubble ends at the top of the bar";
        // Putting input away at the end of the round makes the next case start from the bottom
        // again, and lets the way down be checked as well as the way up.
        screen->endInput();
        finishAnimations();
        EXPECT_DOUBLE_EQ(list->frame().height(), 568);
        // The row must be measured again, since the offset changed with the list's height. Its
        // lower edge is now expected at 568 - 50 = 518.
        lastRow = list->convertRectTo(list->rectForRow(last), screen->view().get());
        EXPECT_DOUBLE_EQ(lastRow.maxY(), 568 - 50) << "back down, the newest bubble stands just above the bar again";
    }
}

namespace {

// Where a row of the thread stands on the screen.
Rect rowOnScreen(QXCommentViewController& screen, long row)
{
    auto list = screen.chatListTableView();
    // Rows that are not laid out yet may still have estimated heights, so the layout runs before
    // the rectangle is read.
    list->layoutIfNeeded();
    // The result is in the coordinates of the screen's view and can be compared directly with the
    // input bar's frame. It may lie outside the visible area when the row is scrolled away.
    return list->convertRectTo(list->rectForRow(qx::IndexPath::forRow(row, 0)), screen.view().get());
}

} // namespace

// A thread of a few messages fills the room above a raised bar only partly, and a bar of three
// lines of text stands taller than the list's end was made for: the newest bubble still ends at the
// bar's top, and with everything down again the thread begins under the navigation bar.
TEST_F(CommentScreenTest, AShortThreadAndATallBarKeepTheNewestBubbleAboveTheBar)
{
    // The three messages are put on the server before the screen opens, so that the opening load
    // brings them and the row count below is settled.
    server.addCommentMessages(devserver::DevServer::emptyThreadTplId, devserver::DevServer::emptyThreadInstanceId, 3, "lina");
    open(devserver::DevServer::emptyThreadTplId, devserver::DevServer::emptyThreadInstanceId);
    auto list = screen->chatListTableView();
    ASSERT_EQ(list->numberOfRowsInSection(0), 3);
    // The content must be higher than 568 - 216 - 64 - 50 = 238 and lower than 568 - 64 - 50 =
    // 454. Within these limits the thread has to scroll when the bar is raised and has to rest at
    // the top when it is down; outside them one half of the test would check nothing.
    double content = list->contentSize().height;
    ASSERT_GT(content, 568 - 216 - 64 - 50) << "the thread is taller than the room above a raised bar";
    ASSERT_LT(content, 568 - 64 - 50) << "and shorter than the room above the bar at the bottom";
    const std::string threeLines = "第一行很长的一段话，足够占满两行的宽度还要多一些字第二段也很长，再加上第三段和第四段一共超过三行的高度了吧";

    // The steps follow each other on one screen: the last two keep the text typed.
    struct Case {
        const char* name;
        std::function<void()> raise;
        double barHeight;
    };
    // The order of the cases matters. The typed text stays in the field once it is entered, so a
    // case added after the typing has to expect the tall bar.
    const Case cases[] = {
        { "the keyboard", [&] { screen->inputTextView()->becomeFirstResponder(); }, 50 },
        { "the emoji panel", [&] { screen->inputTypeChange(*screen->emojiButton()); }, 50 },
        { "the share panel", [&] { screen->inputTypeChange(*screen->attachmentsButton()); }, 50 },
        { "the share panel in the keyboard's place",
            [&] {
                screen->inputTextView()->becomeFirstResponder();
                finishAnimations();
                screen->inputTypeChange(*screen->attachmentsButton());
            },
            50 },
        { "three lines typed over the keyboard",
            [&] {
                screen->inputTextView()->becomeFirstResponder();
                finishAnimations();
                // The text is entered through the window as typing would be, after the field has
                // taken the focus, and not set on the field directly.
                window->insertText(threeLines);
            },
            QXCommentViewController::tallestBarHeight() },
        { "the share panel under three lines", [&] { screen->inputTypeChange(*screen->attachmentsButton()); },
            QXCommentViewController::tallestBarHeight() },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.raise();
        finishAnimations();
        Rect bar = screen->inputWindow()->frame();
        // The bar's height is asserted first because the row position below is measured against
        // the bar's top; with a wrong height the later failures would only mislead.
        ASSERT_DOUBLE_EQ(bar.height(), c.barHeight);
        EXPECT_DOUBLE_EQ(bar.maxY(), 568 - 216);
        // Row 2 is the newest of the three messages.
        EXPECT_DOUBLE_EQ(rowOnScreen(*screen, 2).maxY(), bar.y()) << "the newest bubble ends at the top of the bar";
        // Comparing addresses picks the last case, which works because c is a reference into the
        // array. The picture is taken while the panel is still up, before endInput() lowers it.
        if (&c == &cases[std::size(cases) - 1]) {
            // The renderer draws the window as it is laid out, so pending layout is finished
            // before the snapshot.
            window->layoutNow();
            std::filesystem::create_directories("snapshots");
            EXPECT_TRUE(qx::Renderer::writeSnapshot(*window, "snapshots/comment-short-thread-share-panel.png"));
        }
        screen->endInput();
        finishAnimations();
        // The first row must begin at 64 again, so the scroll offset that the raised bar needed
        // may not remain once there is room for the whole thread.
        EXPECT_DOUBLE_EQ(rowOnScreen(*screen, 0).y(), 64) << "down again, the thread begins under the navigation bar";
        // An inequality, because a thread this short normally leaves a gap above the bar. In the
        // last two cases the typed text keeps the bar tall, and the thread still has to end at or
        // above it.
        EXPECT_LE(rowOnScreen(*screen, 2).maxY(), screen->inputWindow()->frame().y());
    }
}

// With three lines of text the bar stands at its tallest at the bottom: a drag through the end of
// a long thread, let go, settles with the newest bubble on the bar, not under it. Voice mode folds
// the bar to one line, from under a panel too, and the thread comes down with it.
TEST_F(CommentScreenTest, ATallBarLetGoOrFoldedByVoiceKeepsTheNewestBubbleOnIt)
{
    open();
    auto list = screen->chatListTableView();
    // The index is taken once and used to the end of the test, as nothing in between adds a
    // message to the thread.
    long last = list->numberOfRowsInSection(0) - 1;
    ASSERT_GT(last, 300);
    screen->inputTextView()->becomeFirstResponder();
    finishAnimations();
    window->insertText("第一行很长的一段话，足够占满两行的宽度还要多一些字第二段也很长，再加上第三段和第四段一共超过三行的高度了吧");
    finishAnimations();
    // Ending input lowers the keyboard but keeps the text, which is how the bar comes to stand at
    // the bottom of the screen at its full height.
    screen->endInput();
    finishAnimations();
    Rect bar = screen->inputWindow()->frame();
    const double tallest = QXCommentViewController::tallestBarHeight();
    ASSERT_DOUBLE_EQ(bar.height(), tallest);
    ASSERT_DOUBLE_EQ(bar.maxY(), 568);
    EXPECT_DOUBLE_EQ(rowOnScreen(*screen, last).maxY(), bar.y());
    // Pulled up past the end and let go.
    window->drag({ 160, 400 }, { 160, 200 });
    // The list coasts and springs back after the finger lifts, which takes longer than the frame
    // animations, so the clock runs for 3 seconds instead of the usual half.
    finishAnimations(3);
    EXPECT_DOUBLE_EQ(rowOnScreen(*screen, last).maxY(), bar.y()) << "the list comes to rest with the newest bubble on the bar";

    screen->inputTypeChange(*screen->attachmentsButton());
    finishAnimations();
    // The panel and the tall bar add up: with a tallest bar of 80 points, for example, the newest
    // bubble would have to end at 568 - 216 - 80 = 272.
    EXPECT_DOUBLE_EQ(rowOnScreen(*screen, last).maxY(), 568 - 216 - tallest);
    // Voice is chosen while the share panel is still up, so the bar must fold to 50 points and
    // come down by the panel's height in one movement.
    screen->inputTypeChange(*screen->voiceButton());
    finishAnimations();
    bar = screen->inputWindow()->frame();
    ASSERT_DOUBLE_EQ(bar.height(), 50);
    EXPECT_DOUBLE_EQ(rowOnScreen(*screen, last).maxY(), bar.y()) << "in voice mode the newest bubble stands on the folded bar";
    // The record button folded with the bar: its title stands in its middle, not where the middle
    // of the three lines' field was.
    auto record = screen->voiceRecorder()->recordButton();
    // The title's frame is set during layout, so it is read only after the window has been laid
    // out with the folded button.
    window->layoutNow();
    EXPECT_NEAR(record->titleLabel()->frame().midY(), record->bounds().midY(), 0.5) << "按住 说话 stands in the middle of its button";
    // Back to the three lines over the keyboard, and voice mode again: the keyboard goes as the bar folds.
    screen->inputTypeChange(*screen->voiceButton());
    finishAnimations();
    // The text survived voice mode, so leaving it brings the tall bar back. This is also the
    // starting point for the second fold, this time from over the keyboard.
    ASSERT_DOUBLE_EQ(screen->inputWindow()->frame().height(), tallest);
    screen->inputTypeChange(*screen->voiceButton());
    finishAnimations();
    window->layoutNow();
    EXPECT_NEAR(record->titleLabel()->frame().midY(), record->bounds().midY(), 0.5) << "按住 说话 stands in the middle of its button, folded from over the keyboard";
    EXPECT_DOUBLE_EQ(rowOnScreen(*screen, last).maxY(), screen->inputWindow()->frame().y());
    window->drag({ 160, 400 }, { 160, 200 });
    finishAnimations(3);
    // The bar rectangle was read after the first fold. It still applies because the second fold
    // ends with the same 50-point bar at the bottom, whose top is at 518.
    EXPECT_DOUBLE_EQ(rowOnScreen(*screen, last).maxY(), bar.y()) << "and comes to rest there after a drag";
}

// A thread's bubbles are laid out as their rows come into view: opening lays out the rows at the
// end, and scrolling through the thread brings every row to its own height, the list's end staying
// where the rows put it.
TEST_F(CommentScreenTest, TheThreadLaysOutTheBubblesShownAndEachOneAsItIsScrolledTo)
{
    open();
    auto list = screen->chatListTableView();
    list->layoutIfNeeded();
    long rows = list->numberOfRowsInSection(0);
    ASSERT_GT(rows, 300);
    // Rows not yet laid out count as estimated. In a thread of 320 rows, for example, more than
    // 280 must still be estimates, so fewer than 40 have been measured.
    EXPECT_GT(list->estimatedRowCount(), rows - 40) << "only the rows near the end are laid out at the opening";
    auto& messages = screen->thread()->dataSourceArray();
    // A row is as high as its message's own size plus the fixed space the cell keeps above the
    // content. This is the value an estimate must be replaced with.
    auto exactHeight = [&](long row) { return messages[static_cast<size_t>(row)]->chatMessageSize().height + QXCommentTableViewCell::rowHeightAboveContent; };
    qx::Rect last = list->rectForRow(qx::IndexPath::forRow(rows - 1, 0));
    EXPECT_DOUBLE_EQ(last.height(), exactHeight(rows - 1));
    // The last row has to end exactly where the content ends, although the rows above it are still
    // estimates; otherwise the opening position would be off.
    EXPECT_DOUBLE_EQ(last.maxY(), list->contentSize().height);
    EXPECT_DOUBLE_EQ(list->contentOffset().y, list->contentSize().height - 568 + 50);

    // From the top down, a screenful at a time.
    list->setContentOffset({ 0, 0 });
    // The loop ends as soon as no estimate is left. The limit of 2000 keeps a list that never
    // finishes from hanging the test, and the check after the loop then reports it.
    for (int screens = 0; screens < 2000 && list->estimatedRowCount() > 0; ++screens) {
        // The step starts from the offset as it is now, since measured heights may have moved it.
        // At 400 points a step is shorter than the 568-point list, so neighbouring screenfuls
        // overlap and no row is jumped over.
        list->setContentOffset({ 0, list->contentOffset().y + 400 });
        list->layoutIfNeeded();
    }
    EXPECT_EQ(list->estimatedRowCount(), 0);
    // The running sum is where the next row has to begin. Comparing it with the row's y finds gaps
    // and overlaps that a check of the heights alone would miss.
    double sum = 0;
    for (long row = 0; row < rows; ++row) {
        qx::Rect rect = list->rectForRow(qx::IndexPath::forRow(row, 0));
        ASSERT_DOUBLE_EQ(rect.height(), exactHeight(row)) << "row " << row;
        ASSERT_DOUBLE_EQ(rect.y(), sum) << "row " << row;
        sum += rect.height();
    }
    // The content height must be the sum of the measured rows, with nothing left over from the
    // estimates.
    EXPECT_DOUBLE_EQ(list->contentSize().height, sum);
}

// The steps form one chain on one screen: what a tap does depends on the mode the step before left
// behind. Tapping the button of the current mode returns to the keyboard, and tapping another one
// switches directly. Inserting or moving a step therefore changes what the following ones expect.
TEST_F(CommentScreenTest, TheModeButtonsSwitchBetweenKeyboardVoiceAndThePanels)
{
    open(devserver::DevServer::emptyThreadTplId, devserver::DevServer::emptyThreadInstanceId);
    auto& voice = *screen->voiceButton();
    auto& emoji = *screen->emojiButton();
    auto& more = *screen->attachmentsButton();
    // A button shows the keyboard picture while its own mode is on, telling that the next tap
    // brings the keyboard back. The test uses this picture to recognise the active button.
    auto keyboardImage = qx::ImageCatalog::named("icon_chat_input_keyboard0");
    auto showsKeyboardImage = [&](qx::Button& button) { return button.imageForState(qx::ControlStateNormal)->isIdenticalTo(keyboardImage); };

    // Each step: the button tapped (none: the text field is tapped), the mode after it, and where
    // the bar, the list and the panels stand once the movement ended.
    struct Step {
        const char* name;
        // A null pointer stands for a tap on the text field, which is no mode button and is
        // handled through becomeFirstResponder().
        qx::Button* tapped;
        Mode mode;
        double barY;
        double listHeight;
        double emojiY;
        double shareY;
        bool recordShown;
    };
    // With the keyboard or a panel up, the bar's top is at 568 - 216 - 50 = 302 and the list is
    // 352 high. A raised panel begins at 352 and a lowered one at 568, below the screen. In voice
    // mode the bar is at 518 and the list has the full height.
    const Step steps[] = {
        { "typing brings the keyboard", nullptr, Mode::Text, 568 - 216 - 50, 568 - 216, 568, 568, false },
        { "the emoji panel takes the keyboard's place", &emoji, Mode::Emoji, 568 - 216 - 50, 568 - 216, 568 - 216, 568, false },
        { "the share panel swaps in", &more, Mode::Share, 568 - 216 - 50, 568 - 216, 568, 568 - 216, false },
        { "voice puts everything down", &voice, Mode::Voice, 568 - 50, 568, 568, 568, true },
        { "voice again brings the keyboard", &voice, Mode::Text, 568 - 216 - 50, 568 - 216, 568, 568, false },
        { "the share panel again", &more, Mode::Share, 568 - 216 - 50, 568 - 216, 568, 568 - 216, false },
        { "the same button returns to the keyboard", &more, Mode::Text, 568 - 216 - 50, 568 - 216, 568, 568, false },
    };
    for (auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.tapped)
            screen->inputTypeChange(*step.tapped);
        else
            screen->inputTextView()->becomeFirstResponder();
        finishAnimations();
        EXPECT_EQ(screen->inputBarType(), step.mode);
        EXPECT_DOUBLE_EQ(screen->inputWindow()->frame().y(), step.barY);
        EXPECT_DOUBLE_EQ(screen->chatListTableView()->frame().height(), step.listHeight);
        EXPECT_DOUBLE_EQ(screen->emojiKeyboardView()->frame().y(), step.emojiY);
        EXPECT_DOUBLE_EQ(screen->shareKeyboardView()->frame().y(), step.shareY);
        // The record button and the text field share one place in the bar, so a single flag
        // describes both: whenever one is shown the other is hidden.
        EXPECT_EQ(!screen->voiceRecorder()->recordButton()->isHidden(), step.recordShown);
        EXPECT_EQ(screen->inputTextView()->isHidden(), step.recordShown);
        // At most one of the three buttons carries the keyboard picture, and in text mode none
        // does.
        EXPECT_EQ(showsKeyboardImage(voice), step.mode == Mode::Voice);
        EXPECT_EQ(showsKeyboardImage(emoji), step.mode == Mode::Emoji);
        EXPECT_EQ(showsKeyboardImage(more), step.mode == Mode::Share);
    }

    // Putting input away leaves the mode and its button as they were: the next tap on the emoji
    // button brings the keyboard back.
    screen->inputTypeChange(emoji);
    finishAnimations();
    // This lowers the emoji panel without changing the mode, so the bar is down while the screen
    // still counts as being in emoji mode.
    screen->endInput();
    finishAnimations();
    EXPECT_EQ(screen->inputBarType(), Mode::Emoji);
    EXPECT_DOUBLE_EQ(screen->inputWindow()->frame().y(), 568 - 50);
    EXPECT_DOUBLE_EQ(screen->emojiKeyboardView()->frame().y(), 568);
    EXPECT_TRUE(showsKeyboardImage(emoji));
    screen->inputTypeChange(emoji);
    finishAnimations();
    EXPECT_EQ(screen->inputBarType(), Mode::Text);
    // The mode alone would not prove that the keyboard is back; the field must also have the
    // focus.
    EXPECT_TRUE(screen->inputTextView()->isFirstResponder());
}

// The static height rule is checked first with plain numbers, then the real bar is followed while
// text is typed. The bar's lower edge must stay where it was, so growth goes upwards, and beyond
// three lines the text scrolls inside a bar that no longer changes.
TEST_F(CommentScreenTest, TheBarGrowsUpwardsWithTheTextToThreeLinesAndVoiceModeFoldsIt)
{
    open(devserver::DevServer::emptyThreadTplId, devserver::DevServer::emptyThreadInstanceId);
    // The arguments are the height of the text and of one line. The bar adds 20 points to the text
    // but is never lower than 50: a text of 19 would give 39 and stays at 50, while 35 gives 55
    // and 44 gives 64.
    EXPECT_DOUBLE_EQ(QXCommentViewController::barHeightForTextHeight(19, 18), 50);
    EXPECT_DOUBLE_EQ(QXCommentViewController::barHeightForTextHeight(22, 22), 50) << "one line of a taller font";
    EXPECT_DOUBLE_EQ(QXCommentViewController::barHeightForTextHeight(35, 18), 55);
    EXPECT_DOUBLE_EQ(QXCommentViewController::barHeightForTextHeight(44, 22), 64);
    // From here on whole lines count: 51 points at a line height of 18 do not give 71, but three
    // full lines and the margin, 3 * 18 + 20 = 74.
    EXPECT_DOUBLE_EQ(QXCommentViewController::barHeightForTextHeight(51, 18), 74);
    // Three whole lines of a taller font, however long the text.
    EXPECT_DOUBLE_EQ(QXCommentViewController::barHeightForTextHeight(60, 20), 80);
    // The cap follows the line height and not the text: 140 points of text still give 3 * 20 + 20
    // = 80.
    EXPECT_DOUBLE_EQ(QXCommentViewController::barHeightForTextHeight(140, 20), 80);
    auto text = screen->inputTextView();
    text->becomeFirstResponder();
    finishAnimations();
    // The bar's lower edge with the keyboard up is the fixed line against which the growth is
    // measured below.
    double bottom = screen->inputWindow()->frame().maxY();
    window->insertText("第一行很长的一段话，足够占满两行的宽度还要多一些字");
    // No animation time passes between the typing and this check, so the bar's frame has to have
    // its new height immediately.
    EXPECT_GT(screen->inputWindow()->frame().height(), 50);
    EXPECT_DOUBLE_EQ(screen->inputWindow()->frame().maxY(), bottom);
    // The text view shows three whole lines and, as the text grows past them, the line typed on.
    double line = text->font().lineHeight();
    auto showsThreeLinesAndTheEnd = [&](const char* step) {
        SCOPED_TRACE(step);
        window->layoutNow();
        // The room for text is the view's height without its upper and lower insets; measuring the
        // view as a whole would count the margins as part of a line.
        double room = text->bounds().height() - text->textContainerInset().top - text->textContainerInset().bottom;
        EXPECT_GE(room + 0.5, 3 * line) << "the third line is cut";
        EXPECT_LT(room, 4 * line);
        // The visible part has to end where the content ends, so that the line being typed is in
        // sight.
        EXPECT_NEAR(text->contentOffset().y + text->bounds().height(), text->contentSize().height, 0.5) << "the end is not shown";
    };
    window->insertText("第二段也很长，再加上第三段和第四段一共超过三行的高度了吧");
    showsThreeLinesAndTheEnd("past three lines");
    EXPECT_GT(text->contentOffset().y, 0) << "a text longer than three lines scrolls to its end";
    EXPECT_DOUBLE_EQ(screen->inputWindow()->frame().maxY(), bottom);
    // Taken once the bar has been seen to hold three lines, this height is the reference for the
    // longer text and for the return from voice mode.
    double tallest = screen->inputWindow()->frame().height();
    window->insertText("，确实很长，还要再写一行才能看出光标所在的那一行是否跟着滚动");
    showsThreeLinesAndTheEnd("longer still");
    EXPECT_DOUBLE_EQ(screen->inputWindow()->frame().height(), tallest) << "the bar grows no further";
    EXPECT_DOUBLE_EQ(screen->inputWindow()->frame().maxY(), bottom);

    screen->inputTypeChange(*screen->voiceButton());
    finishAnimations();
    // The folded bar is exactly as wide as the screen, unlike the text bar, which starts at -0.5
    // and is 321 wide.
    expectScreenRect(screen->inputWindow()->frame(), { 0, 568 - 50, 320, 50 }, "voice mode");
    screen->inputTypeChange(*screen->voiceButton());
    finishAnimations();
    // Folding hides the text without changing it, so both the height and the scroll position at
    // the text's end have to come back.
    EXPECT_DOUBLE_EQ(screen->inputWindow()->frame().height(), tallest) << "the text gets its height back";
    showsThreeLinesAndTheEnd("back from voice mode");
}

// The limit of 300 is counted in UTF-16 units, not in bytes and not in visible characters. An
// emoji outside the basic plane takes two of them, and a cut may not leave half of such a pair
// behind.
TEST_F(CommentScreenTest, TheTextKeepsToThreeHundredCharactersWithoutSplittingOne)
{
    open(devserver::DevServer::emptyThreadTplId, devserver::DevServer::emptyThreadInstanceId);
    // One emoji of four bytes in UTF-8 and two units in UTF-16.
    const std::string emoji = "\xF0\x9F\x98\x80";
    // The limit falls in the middle of a character of two units: the whole character goes.
    EXPECT_EQ(QXCommentViewController::textCutToLimit(std::string(299, 'a') + emoji, 300), std::string(299, 'a'));
    // 298 letters and the emoji make exactly 300 units, so the emoji stays and just the b is cut.
    EXPECT_EQ(QXCommentViewController::textCutToLimit(std::string(298, 'a') + emoji + "b", 300), std::string(298, 'a') + emoji);
    // The character takes three bytes but counts as one unit, and a text below the limit comes
    // back unchanged.
    EXPECT_EQ(QXCommentViewController::textCutToLimit("短", 300), "短");

    auto text = screen->inputTextView();
    text->becomeFirstResponder();
    // A paste that makes 320 characters keeps the first 300, with the truncation notice.
    window->insertText(std::string(320, 'x'));
    EXPECT_EQ(qx::TextEncoding::utf16Length(text->text()), 300u);
    // Checking the alert also dismisses it, so the refusal further down cannot be confused with
    // this notice.
    EXPECT_TRUE(alertShown("文字量超过最大限度[300字]，超过部分已被截断！"));
    // At the limit typing is refused, one backspace works, deleting a selection does not.
    window->insertText("y");
    EXPECT_EQ(qx::TextEncoding::utf16Length(text->text()), 300u);
    EXPECT_TRUE(alertShown("请勿输入超过[300字]"));
    // The range covers the last two of the 300 characters. The refusal is told by the return
    // value, and the count of 299 after the backspace shows that the selection was indeed left in
    // place.
    EXPECT_FALSE(text->replaceRange({ 298, 2 }, ""));
    window->deleteBackward();
    EXPECT_EQ(qx::TextEncoding::utf16Length(text->text()), 299u);
}

// Return is the send key here. A text of nothing but blanks and line breaks is cleared with a
// notice and never reaches the send list, while a real text is sent together with the people it
// mentions.
TEST_F(CommentScreenTest, ReturnSendsTheTextWithItsMentionsAndABlankTextIsNotSent)
{
    open(devserver::DevServer::emptyThreadTplId, devserver::DevServer::emptyThreadInstanceId);
    auto text = screen->inputTextView();
    text->becomeFirstResponder();
    window->insertText(" \n  ");
    window->pressReturn();
    EXPECT_EQ(text->text(), "");
    EXPECT_TRUE(alertShown("不能发送空白消息"));
    EXPECT_TRUE(screen->thread()->sendList().empty());

    // The choice is handed to the screen directly, as the chooser would do after closing. It
    // writes the name into the field and remembers the ids separately, because the text itself
    // carries only the name.
    screen->actorChosen(QXCommentViewController::ActorPurpose::Mention, Value::dictionary({ { "UserName", "李娜" }, { "UserId", "u-lina" }, { "PositionId", "p-lina" } }));
    window->insertText("看一下 \xF0\x9F\x98\x80");
    EXPECT_EQ(text->text(), "@李娜 看一下 \xF0\x9F\x98\x80");
    window->pressReturn();
    settle();
    ASSERT_EQ(screen->thread()->sendList().size(), 1u);
    // Inside this test the local name hides the fixture's sent() function, which counts requests.
    auto sent = screen->thread()->sendList().front();
    EXPECT_EQ(sent->messageContent(), "@李娜 看一下 \xF0\x9F\x98\x80");
    // A mention is written as a bar, the user id, a comma and the position id.
    EXPECT_EQ(sent->beAtedActors(), "|u-lina,p-lina");
    EXPECT_EQ(text->text(), "");
    // The remembered mentions are emptied with the field, so the next message does not notify the
    // same person again.
    EXPECT_EQ(screen->beAtedActors(), "");
    EXPECT_EQ(sent->status(), QXSendingConmmentMessage::Status::Sent);
}

TEST_F(CommentScreenTest, OneBackspaceDeletesATrailingMentionAndAtOpensTheChooser)
{
    open(devserver::DevServer::emptyThreadTplId, devserver::DevServer::emptyThreadInstanceId);
    auto text = screen->inputTextView();
    text->becomeFirstResponder();
    struct Case {
        const char* name;
        const char* before;
        const char* after;
    };
    // The deciding sign is a space at the end of the text: with it, the backspace cuts from the @
    // onwards, even when other words stand in between; without it, one character is removed as
    // usual.
    const Case cases[] = {
        { "a trailing mention goes whole", "好的@李娜 ", "好的" },
        { "everything from the mention's @ goes when words follow", "好的@李娜 明天 ", "好的" },
        { "without the trailing space one character goes", "好的@李娜", "好的@李" },
    };
    // Setting the text directly gives each row a fresh start, while the backspace goes through the
    // window to reach the screen's own handling.
    for (auto& row : cases) {
        text->setText(row.before);
        window->deleteBackward();
        EXPECT_EQ(text->text(), row.after) << row.name;
    }
    text->setText("");
    window->insertText("@");
    // The typed @ is held back and not inserted, because the mention that is written after a
    // choice brings its own.
    EXPECT_EQ(text->text(), "");
    auto chooser = std::dynamic_pointer_cast<QXChooseCommentActorViewController>(screen->presentedViewController());
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->navigationItem()->title(), "选择要提醒的人");
}

TEST_F(CommentScreenTest, TheChooserHandsItsChoiceBackOnlyAfterItHasGone)
{
    open();
    // The purpose given here is what decides later that the chosen person becomes a mention and
    // not, say, a phone call.
    screen->showActorListForType(QXCommentViewController::ActorPurpose::Mention);
    auto chooser = std::dynamic_pointer_cast<QXChooseCommentActorViewController>(screen->presentedViewController());
    ASSERT_TRUE(chooser);
    // First the chooser's appearance is completed, then the answer to its list request is taken
    // in; the rows exist only after both.
    finishAnimations();
    settle();
    ASSERT_TRUE(chooser->haveLoad());
    ASSERT_GT(chooser->actors().count(), 0u);
    EXPECT_FALSE(chooser->emptyNoticeLabel());
    Value first = chooser->actors().at(0);
    // The position id is not shown in the list but is needed for the mention, so the participant's
    // record has to arrive with it.
    EXPECT_FALSE(first.get("PositionId").stringValue().empty()) << "the participant comes back whole";
    auto table = tableView(*chooser);
    ASSERT_TRUE(table);
    chooser->tableViewDidSelectRow(*table, qx::IndexPath::forRow(0, 0));
    // The row was selected but no time has passed, so the chooser is still closing and the field
    // may not have changed yet.
    EXPECT_EQ(screen->inputTextView()->text(), "") << "the mention waits until the chooser has gone";
    finishAnimations();
    EXPECT_EQ(screen->inputTextView()->text(), "@" + first.get("UserName").stringValue() + " ");
    // The same bar and comma form as in a sent message, built from the chosen participant's two
    // ids.
    EXPECT_EQ(screen->beAtedActors(), "|" + first.get("UserId").stringValue() + "," + first.get("PositionId").stringValue());
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

// Appearing loads the list, so the first two appearances use up the two canned empty answers and
// the third reaches the server's own list of participants. The notice must follow these answers
// without ever being added a second time.
TEST_F(CommentScreenTest, TheChooserShowsItsEmptyNoticeOnceAndOnlyWhileNobodyIsListed)
{
    open();
    // A thread in which nobody else takes part: the server lists nobody, twice.
    server.setCannedAnswer({ "getCommentActors", 2, 200, "application/json; charset=utf-8", R"({"dto":{"success":true,"message":"","data":[]}})", {} });
    auto chooser = std::make_shared<QXChooseCommentActorViewController>();
    chooser->setObjTplId(Value(devserver::DevServer::commentThreadTplId));
    chooser->setObjInstanceId(Value(devserver::DevServer::commentThreadInstanceId));
    screen->presentViewController(chooser, false);
    settle();
    // Counting the views that carry the text, instead of asking for the label, reveals a second
    // notice laid over the first.
    auto notices = [&] { return chooser->view()->findViewsWithText(QXChooseCommentActorViewController::emptyNotice).size(); };
    EXPECT_TRUE(chooser->haveLoad());
    EXPECT_EQ(notices(), 1u);
    chooser->viewDidAppear(false);
    settle();
    auto table = tableView(*chooser);
    // Reloading the table also has it show its empty state again, which must not put up another
    // notice.
    table->reloadData();
    table->reloadData();
    EXPECT_EQ(notices(), 1u);
    // Rows arrive: the notice goes.
    chooser->viewDidAppear(false);
    settle();
    EXPECT_GT(chooser->actors().count(), 0u);
    EXPECT_EQ(notices(), 0u);
}

// A list the server refused, or whose connection dropped, is no empty list: the chooser says why
// once (a refusal in its own alert with the server's message, a dropped connection in the sender's
// alert alone) and shows no empty notice. (A refusal showed "暂时没有其他人参与了沟通" and dropped
// its message.)
TEST_F(CommentScreenTest, TheChooserSaysWhyItsListFailedOnceInsteadOfShowingItEmpty)
{
    open();
    // The two failures arrive by different routes: a refusal is a proper HTTP 200 answer whose
    // success field is false, while a dropped connection gives no answer at all.
    for (bool refused : { true, false }) {
        SCOPED_TRACE(refused ? "refused" : "connection dropped");
        // The record of the sender's alerts is emptied, so that the second round does not count
        // what the first one left.
        shown = {};
        if (refused)
            server.setCannedAnswer({ "getCommentActors", 1, 200, "application/json; charset=utf-8", R"({"dto":{"success":false,"message":"流程实例不存在"}})", {} });
        else
            server.setFault(devserver::FaultKind::DropConnection, { "getCommentActors", -1 });
        auto chooser = std::make_shared<QXChooseCommentActorViewController>();
        chooser->setObjTplId(Value(devserver::DevServer::commentThreadTplId));
        chooser->setObjInstanceId(Value(devserver::DevServer::commentThreadInstanceId));
        screen->presentViewController(chooser, false);
        // Either route ends the wait; which of the two it was, and that the other stayed silent,
        // is checked below.
        ASSERT_TRUE(waitFor([&] { return !qx::AlertView::visibleAlerts().empty() || !shown.alerts.empty(); }));
        settle();
        finishAnimations();
        // The texts are the alert's title and message joined by a bar, so the server's own reason
        // has to appear unchanged.
        EXPECT_EQ(screenAlertTexts(), refused ? std::vector<std::string> { "加载失败|流程实例不存在" } : std::vector<std::string> {});
        EXPECT_EQ(shown.alerts, refused ? std::vector<std::string> {} : std::vector<std::string> { QXInternetConnecter::networkFailureTitle });
        // A failed load leaves the chooser unloaded, which is what tells it apart from a list that
        // loaded and was empty.
        EXPECT_FALSE(chooser->haveLoad());
        EXPECT_EQ(chooser->view()->findViewsWithText(QXChooseCommentActorViewController::emptyNotice).size(), 0u);
        if (refused) {
            window->layoutNow();
            std::filesystem::create_directories("snapshots");
            EXPECT_TRUE(qx::Renderer::writeSnapshot(*window, "snapshots/comment-actors-refused.png"));
        }
        // An alert left on screen would satisfy the next round's wait at once, and a fault or
        // canned answer left on the server would change its result.
        for (auto& alert : qx::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        server.clearFaults();
        server.clearCannedAnswers();
        screen->dismissViewControllerAnimated(false);
        settle();
    }
}

// MARK: - Press to talk

TEST_F(CommentScreenTest, TheLevelMeterPicksOneOfFiveImagesByThePower)
{
    // The quietest levels, down from -70, share image 1. From there the expected numbers rise
    // through 2, 4 and 6 to 8 at full power; the odd numbers above 1 are not used, so five
    // pictures are enough.
    const std::pair<double, int> cases[] = { { -160, 1 }, { -100, 1 }, { -70, 1 }, { -60, 2 }, { -40, 4 }, { -20, 6 }, { 0, 8 } };
    for (auto [power, image] : cases)
        EXPECT_EQ(QXCommentVoiceRecorder::levelImageNumber(power), image) << power;
}

// No clock time passes between press and release, so no second has been counted. Such a press must
// leave neither a message nor a file, and it shows its reason in the status window before that
// closes by itself.
TEST_F(CommentScreenTest, APressShorterThanATickSaysTooShortAndLeavesNoFile)
{
    open(devserver::DevServer::emptyThreadTplId, devserver::DevServer::emptyThreadInstanceId);
    screen->inputTypeChange(*screen->voiceButton());
    finishAnimations();
    screen->voiceRecorder()->recordBegin();
    // Here recordStart() tells whether a press is under way; it turns false once the recording has
    // been ended, cancelled or stopped at the limit.
    ASSERT_TRUE(screen->voiceRecorder()->recordStart());
    EXPECT_TRUE(screen->voiceRecorder()->isRecording());
    ASSERT_TRUE(screen->voiceRecorder()->recordStatusWidow()->superview());
    EXPECT_EQ(screen->voiceRecorder()->promptLabel()->text(), "手指上滑，取消发送");
    EXPECT_EQ(screen->voiceRecorder()->recordButton()->currentTitle(), "松开 结束");
    // The path is noted while the recorder is running, to be able to look for the file after the
    // recording has ended.
    std::string path = screen->voiceRecorder()->audioRecorder()->path();
    screen->voiceRecorder()->recordDone();
    qx::RunLoop::main().runUntilIdle();
    EXPECT_EQ(screen->voiceRecorder()->countDownLabel()->text(), "!");
    EXPECT_EQ(screen->voiceRecorder()->promptLabel()->text(), "说话时间太短");
    EXPECT_FALSE(qx::FileSystem::exists(path));
    EXPECT_FALSE(screen->voiceRecorder()->recordStart());
    EXPECT_EQ(screen->voiceRecorder()->recordButton()->currentTitle(), "按住 说话");
    EXPECT_TRUE(screen->thread()->sendList().empty());
    // The notice stays up for a while to be read, and after 2.1 seconds the status window has to
    // be gone.
    finishAnimations(2.1);
    EXPECT_FALSE(screen->voiceRecorder()->recordStatusWidow()->superview());
}

// Sliding off the button pauses and sliding back resumes, so the duration counts the seconds on
// the button and not the time since the press. Letting go while off the button cancels: the file
// is deleted and nothing is sent.
TEST_F(CommentScreenTest, SlidingOffPausesTheCountAndReleasingOutsideThrowsTheRecordingAway)
{
    open(devserver::DevServer::emptyThreadTplId, devserver::DevServer::emptyThreadInstanceId);
    screen->voiceRecorder()->recordBegin();
    step(2);
    EXPECT_EQ(screen->voiceRecorder()->recordDuration(), 2);
    screen->voiceRecorder()->recordPause();
    EXPECT_FALSE(screen->voiceRecorder()->isRecording());
    EXPECT_EQ(screen->voiceRecorder()->promptLabel()->text(), "松开手指，取消发送");
    EXPECT_FALSE(screen->voiceRecorder()->imageVolume()->superview());
    // Five seconds have passed since the press, yet the count stays at the two before the pause.
    step(3);
    EXPECT_EQ(screen->voiceRecorder()->recordDuration(), 2) << "time off the button is not counted";
    screen->voiceRecorder()->recordContinue();
    EXPECT_TRUE(screen->voiceRecorder()->isRecording());
    EXPECT_TRUE(screen->voiceRecorder()->imageVolume()->superview());
    step(1);
    // Resuming goes on from the old count: 2 seconds before the pause and 1 after it.
    EXPECT_EQ(screen->voiceRecorder()->recordDuration(), 3);
    std::string path = screen->voiceRecorder()->audioRecorder()->path();
    // A release outside always follows a slide off the button, so the pause comes before the
    // cancel here as well.
    screen->voiceRecorder()->recordPause();
    screen->voiceRecorder()->recordCancel();
    qx::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(qx::FileSystem::exists(path));
    EXPECT_FALSE(screen->voiceRecorder()->recordStatusWidow()->superview());
    EXPECT_TRUE(screen->thread()->sendList().empty());
    EXPECT_FALSE(screen->voiceRecorder()->recordStart());
}

// Nobody releases the button in this test: the recorder itself has to end at 60 seconds and send.
// The number shown is the time left, so it starts with 10 after 50 seconds, in the place of the
// level meter.
TEST_F(CommentScreenTest, TheLastTenSecondsCountDownAndSixtySecondsEndAndSendTheRecording)
{
    open(devserver::DevServer::emptyThreadTplId, devserver::DevServer::emptyThreadInstanceId);
    // The tone lasts 70 seconds, longer than the longest recording, so the microphone still
    // delivers sound when the limit is reached.
    std::string wav = commentdemo::toneWav(70);
    std::string micPath = qx::FileSystem::documentsDirectory() + "/mic.wav";
    ASSERT_TRUE(qx::FileSystem::writeAtomically(micPath, wav));
    ASSERT_TRUE(qx::AudioDevices::useWavFileAsMicrophone(micPath));
    screen->voiceRecorder()->recordBegin();
    step(1);
    // A loud tone fills the meter.
    qx::RunLoop::main().advance(0.2);
    EXPECT_TRUE(screen->voiceRecorder()->imageVolume()->superview());
    EXPECT_TRUE(screen->voiceRecorder()->imageVolume()->image().isIdenticalTo(qx::ImageCatalog::named("icon_chat_recording_signal8")));
    // One second and 48 more make 49, the last second before the countdown replaces the meter. The
    // next step reaches 50, and 60 - 50 gives the 10 expected below.
    step(48);
    EXPECT_FALSE(screen->voiceRecorder()->countDownLabel()->superview());
    step(1);
    EXPECT_TRUE(screen->voiceRecorder()->countDownLabel()->superview());
    EXPECT_FALSE(screen->voiceRecorder()->imageVolume()->superview());
    EXPECT_EQ(screen->voiceRecorder()->countDownLabel()->text(), "10");
    step(1);
    EXPECT_EQ(screen->voiceRecorder()->countDownLabel()->text(), "9");
    step(8);
    EXPECT_EQ(screen->voiceRecorder()->countDownLabel()->text(), "1");
    // This step reaches the 60th second, which ends the recording without a call to recordDone().
    step(1);
    settle();
    EXPECT_FALSE(screen->voiceRecorder()->recordStart());
    ASSERT_EQ(screen->thread()->sendList().size(), 1u);
    auto voice = screen->thread()->sendList().front();
    EXPECT_EQ(voice->messageType(), MessageType::Voice);
    EXPECT_EQ(voice->recordDuration(), 60);
    EXPECT_TRUE(waitFor([&] { settle(); return voice->status() == QXSendingConmmentMessage::Status::Sent; }, 120));
}

// Two seconds on the button, two off it and one more on it give a message of 3 seconds, although 5
// have passed.
TEST_F(CommentScreenTest, AReleaseInsideSendsTheSecondsCountedOnTheButton)
{
    open(devserver::DevServer::emptyThreadTplId, devserver::DevServer::emptyThreadInstanceId);
    screen->voiceRecorder()->recordBegin();
    step(2);
    screen->voiceRecorder()->recordPause();
    step(2);
    screen->voiceRecorder()->recordContinue();
    step(1);
    screen->voiceRecorder()->recordDone();
    qx::RunLoop::main().runUntilIdle();
    ASSERT_EQ(screen->thread()->sendList().size(), 1u);
    EXPECT_EQ(screen->thread()->sendList().front()->recordDuration(), 3);
    // After a proper recording the status window closes at once, unlike after a press that was too
    // short.
    EXPECT_FALSE(screen->voiceRecorder()->recordStatusWidow()->superview());
    // The recording's own file went; the message keeps its voice under its own id.
    auto kept = CommentMessageFiles::sendingVoicePath(screen->thread()->sendList().front()->fileId());
    ASSERT_TRUE(kept);
    // The message may already have been sent by now, and then the waiting copy need not exist any
    // more; either outcome is accepted.
    EXPECT_TRUE(qx::FileSystem::exists(*kept) || screen->thread()->sendList().front()->status() == QXSendingConmmentMessage::Status::Sent);
}

// Recording and playback each work on a file of their own. Playing a voice in the middle of a
// recording must change neither the recorded length nor the file that is sent, and ending the
// recording must not remove the file being played.
TEST_F(CommentScreenTest, AVoicePlayedDuringARecordingLeavesBothTheirOwnFiles)
{
    open();
    auto voices = screen->thread()->allVoiceMessages();
    ASSERT_FALSE(voices.empty());
    std::string playedPath;
    // Fetching the voice beforehand gives its path, so that the test can look for this very file
    // at the end.
    voices[0]->getFileForWidth(0, {}, [&](const CommentChatMessage::File& file, const QXOutcome&) { playedPath = file.path; });
    ASSERT_TRUE(waitFor([&] { settle(); return !playedPath.empty(); }, 120));

    screen->voiceRecorder()->recordBegin();
    ASSERT_TRUE(screen->voiceRecorder()->recordStart());
    std::string recordingPath = screen->voiceRecorder()->audioRecorder()->path();
    step(2);
    // A voice tapped while the button is held plays beside the recording.
    screen->voicePlayer()->playOrStopVoice(voices[0]);
    ASSERT_TRUE(waitFor([&] { settle(); return voices[0]->playing(); }, 120));
    screen->voiceRecorder()->recordDone();
    qx::RunLoop::main().runUntilIdle();

    // The recording is what is sent, under its own file; the voice played keeps its file.
    ASSERT_EQ(screen->thread()->sendList().size(), 1u);
    // The waiting for playback may not add to the count: the message carries the 2 seconds stepped
    // through.
    EXPECT_EQ(screen->thread()->sendList().front()->recordDuration(), 2);
    // The path kept for the message is the one the recorder wrote to, so what is sent is the
    // recording and not the voice that was played meanwhile.
    EXPECT_EQ(CommentMessageFiles::sendingVoicePath(screen->thread()->sendList().front()->fileId()), recordingPath);
    EXPECT_TRUE(qx::FileSystem::exists(playedPath));
}

// MARK: - Playback

TEST_F(CommentScreenTest, AnEndedVoiceGoesOnToTheNextUnheardOneOnly)
{
    open();
    auto voices = screen->thread()->allVoiceMessages();
    ASSERT_GE(voices.size(), 3u);
    // The marks are set by hand to fix the chain: the second voice is unheard and has to follow,
    // the third is heard and has to stop it.
    voices[1]->setIsNew(true);
    voices[2]->setIsNew(false);
    screen->voicePlayer()->playOrStopVoice(voices[0]);
    ASSERT_TRUE(waitFor([&] { settle(); return voices[0]->playing(); }, 120));
    // The proximity sensor is watched while a voice plays, and has to be released when playback
    // ends or is stopped.
    EXPECT_TRUE(qx::ProximitySensor::shared().isProximityMonitoringEnabled());
    ASSERT_TRUE(screen->voicePlayer()->audioPlayer());
    // The small addition carries the clock just past the end of the recording, so that the player
    // reports its end.
    qx::RunLoop::main().advance(screen->voicePlayer()->audioPlayer()->duration() + 0.05);
    ASSERT_TRUE(waitFor([&] { settle(); return voices[1]->playing(); }, 120)) << "the next unheard voice follows";
    EXPECT_FALSE(voices[0]->playing());
    // Starting a voice marks it as heard, whether it was tapped or followed by itself.
    EXPECT_FALSE(voices[1]->isNew());
    qx::RunLoop::main().advance(screen->voicePlayer()->audioPlayer()->duration() + 0.05);
    settle();
    EXPECT_FALSE(voices[1]->playing());
    EXPECT_FALSE(voices[2]->playing()) << "a heard voice ends the chain";
    EXPECT_FALSE(qx::ProximitySensor::shared().isProximityMonitoringEnabled());

    // A tap on the playing voice stops it; a tap on another switches to it.
    screen->voicePlayer()->playOrStopVoice(voices[2]);
    ASSERT_TRUE(waitFor([&] { settle(); return voices[2]->playing(); }, 120));
    // No stop is needed in between: choosing another voice ends the current one, so two voices do
    // not play at the same time.
    screen->voicePlayer()->playOrStopVoice(voices[0]);
    ASSERT_TRUE(waitFor([&] { settle(); return voices[0]->playing(); }, 120));
    EXPECT_FALSE(voices[2]->playing());
    screen->voicePlayer()->playOrStopVoice(voices[0]);
    EXPECT_FALSE(voices[0]->playing());
    EXPECT_FALSE(qx::ProximitySensor::shared().isProximityMonitoringEnabled());
}

// MARK: - Actions

TEST_F(CommentScreenTest, ACallTextOrMailOpensItsAddressOrNamesWhatIsMissing)
{
    open(devserver::DevServer::emptyThreadTplId, devserver::DevServer::emptyThreadInstanceId);
    using Purpose = QXCommentViewController::ActorPurpose;
    // The records cover the ways a value can be absent: bare has an empty number and no mail
    // field, and bareMan has no number field at all. Both must lead to the notice, and the gender
    // selects its pronoun, 她 or 他.
    Value full = Value::dictionary({ { "UserName", "李娜" }, { "Mobile", "13900001111" }, { "EMail", "lina@example.cn" }, { "Gender", "女" } });
    Value bare = Value::dictionary({ { "UserName", "李娜" }, { "Mobile", "" }, { "Gender", "女" } });
    Value bareMan = Value::dictionary({ { "UserName", "王强" }, { "Gender", "男" } });
    // The blanks in the number have to be removed. In a mailto address a question mark begins
    // header fields, so an unescaped one would turn the rest into a further recipient; it and the
    // equals sign must therefore be escaped.
    Value hostile = Value::dictionary({ { "UserName", "某人" }, { "Mobile", "139 0000 1111" }, { "EMail", "a@b.cn?cc=x@y.cn" } });
    struct Case {
        const char* name;
        Purpose purpose;
        Value info;
        // Either an address is opened or a notice is shown; the null pointer marks the one that
        // does not apply.
        const char* opened;
        const char* alert;
    };
    const Case cases[] = {
        { "call", Purpose::Call, full, "tel:13900001111", nullptr },
        { "text message", Purpose::TextMessage, full, "sms:13900001111", nullptr },
        { "mail", Purpose::Mail, full, "mailto:lina@example.cn", nullptr },
        { "no number", Purpose::Call, bare, nullptr, "李娜还未在系统中提交电话号码信息，请通知她完善个人信息" },
        { "no number for a text", Purpose::TextMessage, bareMan, nullptr, "王强还未在系统中提交电话号码信息，请通知他完善个人信息" },
        { "no address", Purpose::Mail, bare, nullptr, "李娜还未在系统中提交邮箱地址信息，请通知她完善个人信息" },
        { "blanks leave a number", Purpose::Call, hostile, "tel:13900001111", nullptr },
        { "an address adds no recipient", Purpose::Mail, hostile, "mailto:a@b.cn%3Fcc%3Dx@y.cn", nullptr },
    };
    for (auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The opener remembers the addresses it was given, so it is emptied to leave just those of
        // the current case.
        qx::URLOpener::shared().reset();
        // The information is delivered directly, without a request, so the table tests only what
        // the screen makes of it.
        screen->contactInfoArrived(row.purpose, row.info);
        auto opened = qx::URLOpener::shared().openedURLs();
        if (row.opened) {
            EXPECT_EQ(opened, std::vector<std::string> { row.opened });
        } else {
            EXPECT_TRUE(opened.empty());
        }
        if (row.alert) {
            EXPECT_TRUE(alertShown(row.alert));
        }
    }

    // Through the server: the participant's base information gives the number.
    qx::URLOpener::shared().reset();
    // Only the name and the id are given here, so the number dialled can come from nowhere but the
    // server's answer.
    screen->actorChosen(Purpose::Call, Value::dictionary({ { "UserName", "张伟" }, { "UserId", commentdemo::zhangweiId } }));
    settle();
    EXPECT_EQ(qx::URLOpener::shared().openedURLs(), std::vector<std::string> { "tel:13812345678" });
}

// A camera or album that cannot be used says why, and only the alert goes: the thread stays open
// with its unsent messages. A device without a camera says so, naming the camera, and the album
// beside it still opens. (Without a camera the camera opened on a black screen whose shutter did
// nothing.)
TEST_F(CommentScreenTest, ACameraOrAlbumThatCannotBeUsedSaysWhyAndLeavesTheThreadOpen)
{
    open(devserver::DevServer::emptyThreadTplId, devserver::DevServer::emptyThreadInstanceId);
    // One failing save is enough to leave the message unsent, which is the state that must outlive
    // the alerts below.
    server.setFault(devserver::FaultKind::ServerError, { "saveFormData", 1 });
    screen->thread()->sendTextMessage("未发出的消息");
    settle();
    ASSERT_TRUE(screen->thread()->hasUnsentMessages());
    // The process id in the name keeps test runs at the same time from writing to each other's
    // picture. The file serves as what the camera sees.
    auto lens = std::filesystem::temp_directory_path() / ("qx-comment-lens-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(qx::Image::solidColor(qx::Color::whiteColor(), { 64, 48 }).writePNG(lens));
    // The failed send may have put up an alert of its own, and the cases below expect to find
    // exactly one.
    for (auto& alert : qx::AlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(0, false);
    finishAnimations();
    using Item = QXShareKeyboardView::Item;
    struct Case {
        const char* name;
        std::function<void()> takeAway;
        Item item;
        std::string title;
    } cases[] = {
        { "no camera", [] { qx::CameraDevice::shared().setSource({}); }, Item::Camera, QXCameraCheck::noCameraTitle },
        { "camera refused", [] { QXDevicePermissions::shared().cameraStatus = [] { return QXDevicePermissions::AuthorizationStatus::Denied; }; }, Item::Camera, "无法开启摄像头" },
        { "no album", [] { QXDevicePermissions::shared().photoLibraryAvailable = [] { return false; }; }, Item::Album, "无法查看相册" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Permissions and camera are restored before one thing is taken away, so a case fails for
        // its own reason and not for that of the case before.
        QXDevicePermissions::shared().reset();
        ASSERT_TRUE(qx::CameraDevice::shared().setSource(lens.string()));
        c.takeAway();
        screen->shareItemSelected(static_cast<int>(c.item));
        qx::RunLoop::main().runUntilIdle();
        // Exactly one alert: a second would mean that the refusal was reported twice or that
        // another step went on behind it.
        ASSERT_EQ(qx::AlertView::visibleAlerts().size(), 1u);
        EXPECT_EQ(qx::AlertView::visibleAlerts().back()->title(), c.title);
        qx::AlertView::visibleAlerts().back()->dismissWithClickedButtonIndex(0, false);
        finishAnimations();
        // Dismissing the alert must not close the screen under it, so the presenter has to hold
        // the thread still, with no picker on top and the thread running.
        EXPECT_EQ(root->presentedViewController(), screen) << "the thread stays open";
        EXPECT_FALSE(screen->presentedViewController()) << "a picker opened";
        EXPECT_TRUE(screen->thread()->isRunning());
        EXPECT_TRUE(screen->thread()->hasUnsentMessages());
    }
    // Without a camera the album still opens.
    QXDevicePermissions::shared().reset();
    // An empty source means a device without a camera. The album does not depend on it and has to
    // open all the same.
    qx::CameraDevice::shared().setSource({});
    screen->shareItemSelected(static_cast<int>(Item::Album));
    finishAnimations();
    EXPECT_TRUE(screen->presentedViewController()) << "the album did not open";
    // The check above does not stop the test, so the album may be missing here.
    if (auto album = screen->presentedViewController())
        album->dismissViewControllerAnimated(false);
    finishAnimations();
    std::filesystem::remove(lens);
}

// A thread whose peers sent a voice that is no voice, a real voice named in capitals and a message
// of a type this client does not know: nothing is fetched while the rows show, the unknown type is
// not shown, a tapped voice is taken by its content alone, and the one that is no AMR shows failed.
TEST_F(CommentScreenTest, VoicesAreFetchedWhenPlayedAndTakenByTheirContent)
{
    // The sample voice is read from the source tree, which is found through QX_SOURCE_DIR; the
    // variable has to be set for this test.
    auto source = std::filesystem::path(std::getenv("QX_SOURCE_DIR"));
    std::string amr = qx::FileSystem::read((source / "devserver/data/files/voice-message.amr").string()).value_or("");
    ASSERT_FALSE(amr.empty());
    using Message = devserver::DevServer::CommentMessage;
    const char* tpl = devserver::DevServer::emptyThreadTplId;
    const char* instance = devserver::DevServer::emptyThreadInstanceId;
    // The name claims a voice but the bytes are HTML, whereas the next message has a real voice
    // under a name in capitals. Together they show that neither the ending nor its spelling
    // decides, but the content.
    server.addCommentMessage(tpl, instance, Message { .userName = "lina", .messageType = 3, .fileName = "a.amr", .fileBytes = "<html>no voice</html>", .recordDuration = 4 });
    server.addCommentMessage(tpl, instance, Message { .userName = "lina", .messageType = 3, .fileName = "b.AMR", .fileBytes = amr, .recordDuration = 2 });
    server.addCommentMessage(tpl, instance, Message { .userName = "lina", .messageType = 99, .content = "from a newer client" });
    open(tpl, instance);
    settle();

    auto& shown = screen->thread()->dataSourceArray();
    ASSERT_EQ(shown.size(), 2u) << "the unknown type is not shown";
    // open() clears the request log as it ends, so this counts the attachments asked for since
    // then, with the rows on screen.
    EXPECT_EQ(sent("getFileAttachments"), 0u) << "a voice is not fetched while its row shows";
    auto notVoice = std::dynamic_pointer_cast<QXCommentMessage>(shown[0]);
    auto voice = std::dynamic_pointer_cast<QXCommentMessage>(shown[1]);
    ASSERT_TRUE(notVoice && voice);

    // The tap is what fetches the file. Its content is then refused, and the message must end as
    // failed, neither playing nor still loading.
    screen->voicePlayer()->playOrStopVoice(notVoice);
    ASSERT_TRUE(waitFor([&] { settle(); return notVoice->voiceFailed(); }, 120));
    EXPECT_FALSE(notVoice->playing());
    EXPECT_FALSE(notVoice->loading());
    auto storedNotVoice = CommentMessageFiles::storedVoicePath(notVoice->formTplId(), notVoice->formInstanceId(), notVoice->fileId());
    ASSERT_TRUE(storedNotVoice);
    EXPECT_FALSE(qx::FileSystem::exists(*storedNotVoice)) << "nothing is kept of a file that is no voice";
    bool fadedShown = false;
    for (auto& cell : screen->chatListTableView()->visibleCells()) {
        auto row = std::dynamic_pointer_cast<QXCommentTableViewCell>(cell);
        // The cell is found by the message it shows, not by its position. The cast brings the
        // pointer to the type the cell hands out, so that the two can be compared.
        if (row && row->messageModel() == std::static_pointer_cast<CommentChatMessage>(notVoice))
            fadedShown = row->contentImageView()->alpha() == QXCommentTableViewCell::failedVoiceAlpha;
    }
    EXPECT_TRUE(fadedShown);

    screen->voicePlayer()->playOrStopVoice(voice);
    ASSERT_TRUE(waitFor([&] { settle(); return voice->playing(); }, 120));
    EXPECT_FALSE(voice->voiceFailed());
    auto storedVoice = CommentMessageFiles::storedVoicePath(voice->formTplId(), voice->formInstanceId(), voice->fileId());
    ASSERT_TRUE(storedVoice);
    // RIFF is the beginning of a WAV file: the AMR that came from the server is stored in
    // converted form, not as it was received.
    EXPECT_EQ(qx::FileSystem::read(*storedVoice).value_or("").substr(0, 4), "RIFF");
    // A second tap stops the voice, so that nothing is left playing when the screen is taken down.
    screen->voicePlayer()->playOrStopVoice(voice);
}
