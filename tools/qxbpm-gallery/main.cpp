// Draws the application's shared controls, one PNG per control and state, at scale 2 with
// Chinese text, on a virtual clock so that mid-animation pictures are exact:
//
//     qxbpm-gallery OUT_DIR
//     qxbpm-gallery --window [--screenshots SHOT_DIR] [OUT_DIR]
//
// With --window the same scenes are shown one after another in a desktop window; a click moves on
// to the next scene, and the program ends after the last one or when the window is closed. With
// --screenshots as well, what the window shows of each scene is written to SHOT_DIR and the scenes
// follow one another by themselves, which checks the window under a virtual display.

#include "foundation/QXAlertView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXHeadScrollView.h"
#include "foundation/QXHeadScrollViewDataSource.h"
#include "foundation/QXHeadScrollViewDelegate.h"
#include "foundation/QXImageView.h"
#include "foundation/QXLabel.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXUIFactory.h"
#include "foundation/UIViewHMCurve.h"
#include "platform/base/Date.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Blur.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/gfx/StyleBook.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/PickerViewDataSource.h"
#include "platform/ui/PickerViewDelegate.h"
#include "platform/ui/PopupView.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#if QX_GALLERY_WINDOW
#include "platform/host/GtkHost.h"
#endif

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace qx;

namespace {

// Functions rather than constants: the palette is not ready before main() starts.
Color pageBackground() { return QXColorMaker::grayEFEFF4WithAlpha(1); }
Color brandColor() { return QXColorMaker::green009c63WithAlpha(1); }

class Gallery;

// A scene is data plus one build function: showAll() puts title in the bar, calls build with the
// view below the bar, and uses name for the picture. Names share one folder with the extra
// pictures a scene takes itself, so a repeated name would overwrite an earlier file.
struct Scene {
    const char* name;
    const char* title;
    std::function<void(Gallery&, View& content)> build;
};

// One scene at a time: a window whose root screen shows a title bar, built by the scene and then
// drawn.
class Gallery {
public:
    // Shows a finished scene (its name, its place from 0 and the number of scenes) until the viewer
    // moves on; answers false once the viewer has closed the display.
    using Presenter = std::function<bool(const std::string& name, size_t index, size_t count)>;

    // Without a folder no pictures are written.
    explicit Gallery(std::optional<std::filesystem::path> folder)
        : m_folder(std::move(folder))
    {
    }

    // Counts pictures that could not be written, by snapshot() here or by the presenter through
    // addFailure(). A failure does not stop the run; it turns the exit status into 1 at the end.
    int failures() const { return m_failures; }
    void addFailure() { ++m_failures; }
    void setPresenter(Presenter presenter) { m_presenter = std::move(presenter); }

    // Takes the scenes in list order, each between begin() and end(), so that none inherits the
    // window, timers or animations of the one before. The picture is written before the presenter
    // is called, so what a viewer does to the scene cannot change the file.
    void showAll(const std::vector<Scene>& scenes)
    {
        for (size_t index = 0; index < scenes.size(); ++index) {
            // Once the display is closed, scenes are only worth building for their pictures.
            if (!m_presenter && !m_folder)
                return;
            const Scene& scene = scenes[index];
            begin(scene.title);
            scene.build(*this, *m_content);
            snapshot(scene.name);
            // A closed display drops the presenter instead of leaving the loop: with a folder the
            // remaining scenes are still built and written, without one the check at the top of
            // the next round returns. end() runs in both cases, so the closed scene is torn down
            // too.
            if (m_presenter && !m_presenter(scene.name, index, scenes.size()))
                m_presenter = nullptr;
            end();
        }
    }

    // Moves time forward for the run loop's timers and animations. The callers put a virtual clock
    // in force first, so a scene that advances by 1 is one second on however long the drawing
    // really takes.
    void advance(double seconds) { RunLoop::main().advance(seconds); }
    // Runs the tasks already queued and then lays the window out, in that order, because a task
    // may still add or change views. It asks for no time to pass, so an animation stopped half way
    // by advance() is left where it is.
    void settle()
    {
        RunLoop::main().runUntilIdle();
        m_window->layoutNow();
    }
    // Valid from begin() to end(), which is while a scene's build function or the presenter runs;
    // outside that span there is no window to refer to.
    Window& window() { return *m_window; }
    std::shared_ptr<ViewController> screen() { return m_screen; }
    // showAll() calls this once a scene is built, and a scene may call it from its own build
    // function for a picture of an earlier moment. It settles even without a folder, since a
    // presenter shows the same window and needs it laid out.
    void snapshot(const std::string& name)
    {
        settle();
        if (!m_folder)
            return;
        auto path = *m_folder / (name + ".png");
        if (!Renderer::writeSnapshot(*m_window, path, 2)) {
            std::fprintf(stderr, "could not write %s\n", path.c_str());
            ++m_failures;
            return;
        }
        std::printf("%s\n", path.c_str());
    }

private:
    // Makes the scene's world from nothing: a new window, its root screen, the title bar and the
    // empty content view. It settles at the end, so a build function starts from a window that is
    // already laid out.
    void begin(const std::string& title)
    {
        m_window = std::make_shared<Window>();
        m_window->setBackgroundColor(Color::whiteColor());
        m_window->makeKeyAndVisible();
        m_screen = std::make_shared<ViewController>();
        m_window->setRootViewController(m_screen);
        auto view = m_screen->view();
        view->setBackgroundColor(pageBackground());
        // The progress HUD asks this source for the screen to appear on. The lambda holds its own
        // reference to the screen, so the source has to be cleared in end() or the screen would
        // outlive its scene.
        QXProgressHUD::setCurrentViewControllerSource([screen = m_screen] { return screen; });

        auto bar = std::make_shared<View>(Rect(0, 0, 320, 64));
        bar->setBackgroundColor(brandColor());
        auto titleLabel = std::make_shared<Label>(Rect(0, 20, 320, 44));
        titleLabel->setText(title);
        titleLabel->setFont(Font::boldSystemFontOfSize(18));
        titleLabel->setTextColor(Color::whiteColor());
        titleLabel->setTextAlignment(TextAlignment::Center);
        bar->addSubview(titleLabel);
        view->addSubview(bar);
        // The bar takes the top 64 of a 320 by 568 screen and leaves a content view 504 high.
        // Scenes place their views in its coordinates: a picker at y 288 with height 216 ends at
        // 504, flush with the bottom edge.
        m_content = std::make_shared<View>(Rect(0, 64, 320, 568 - 64));
        m_content->setBackgroundColor(Color::clearColor());
        view->addSubview(m_content);
        settle();
    }

    // Undoes a scene in order: what lies over the window goes first, then the references to the
    // views, and last the shared keyboard, animator and run loop. Without those last resets, a
    // timer or animation left by one scene could still act while the next is being drawn.
    void end()
    {
        for (auto& popup : PopupView::visiblePopups())
            popup->removeFromSuperview();
        QXProgressHUD::hideProgress();
        QXProgressHUD::setCurrentViewControllerSource(nullptr);
        m_content.reset();
        m_screen.reset();
        m_window.reset();
        Keyboard::shared().reset();
        Animator::shared().reset();
        RunLoop::main().reset();
    }

    // Empty when no pictures are wanted; snapshot() then settles the window and writes nothing.
    std::optional<std::filesystem::path> m_folder;
    // Empty when nobody is watching, either because none was set or because showAll() dropped it
    // after the display closed.
    Presenter m_presenter;
    std::shared_ptr<Window> m_window;
    std::shared_ptr<ViewController> m_screen;
    // The view handed to the build function by reference. It belongs to the current scene, so
    // nothing that lives longer, such as the static data sources below, may keep that reference.
    std::shared_ptr<View> m_content;
    int m_failures { 0 };
};

// Adds a small grey heading to the parent. The parent takes the label in as a subview, so the
// callers can ignore the returned pointer.
std::shared_ptr<Label> caption(View& parent, const Rect& frame, const std::string& text)
{
    auto label = std::make_shared<Label>(frame);
    label->setText(text);
    label->setFont(Font::systemFontOfSize(12));
    label->setTextColor(QXColorMaker::gray999999WithAlpha(1));
    parent.addSubview(label);
    return label;
}

// A picture with some shape to it, for the image views: a two-colour diagonal with a disc.
Image samplePicture()
{
    // Drawn at scale 2 like the snapshots, so the picture is not enlarged from a coarser one. The
    // coordinates below stay in the 120 by 120 space whatever the scale is.
    BitmapContext bitmap({ 120, 120 }, 2);
    bitmap.context().drawLinearGradient({ { 0, QXColorMaker::cyan54C8CFWithAlpha(1) }, { 1, QXColorMaker::blue596FD7WithAlpha(1) } }, { 0, 0 }, { 120, 120 });
    drawCircleWithCenter(bitmap.context(), { 60, 52 }, 22, 3, Color::whiteColor(), QXColorMaker::yellowFFB909WithAlpha(1));
    drawRectangleWithRect(bitmap.context(), { 24, 86, 72, 16 }, 6.0f, 0, Color::clearColor(), Color::whiteColor().withAlpha(0.8));
    return bitmap.makeImage();
}

// A speech bubble: rounded body with a notch at the middle of its bottom, 60 × 30 points.
Image bubblePicture()
{
    BitmapContext bitmap({ 60, 30 }, 2);
    drawRectangleWithRect(bitmap.context(), { 1, 1, 58, 22 }, 8.0f, 1, QXColorMaker::grayD9D9D9WithAlpha(1), Color::whiteColor());
    drawPolygonWithPoints(bitmap.context(), { { 24, 22 }, { 30, 29 }, { 36, 22 } }, 1, QXColorMaker::grayD9D9D9WithAlpha(1), Color::whiteColor());
    // Joins the notch to the body, so it has to come last. The body's bottom edge lies at 1 + 22 =
    // 23 and the notch's top edge at 22; this white strip covers 21 to 23 and hides both lines. It
    // runs from 24.5 to 35.5, just inside the notch's corners at 24 and 36, so the slanted borders
    // stay visible.
    bitmap.context().fillRect({ 24.5, 21, 11, 2 }, Color::whiteColor());
    return bitmap.makeImage();
}

void buttons(Gallery&, View& content)
{
    caption(content, { 15, 10, 290, 18 }, "文字按钮：正常、按下、不可用");
    const char* titles[] = { "登录", "提交审批", "保存" };
    for (int i = 0; i < 3; ++i) {
        // Three buttons at x 15, 115 and 215, each 90 wide, so the last ends at 305 and leaves the
        // same margin of 15 as on the left. The index picks the state: 0 stays normal, 1 is
        // highlighted, 2 is disabled on a grey background.
        auto button = QXUIFactory::buttonWithFrame({ 15.0 + i * 100, 34, 90, 40 }, { .backgroundColor = brandColor(), .cornerRadius = 6, .borderWidth = 1, .borderColor = QXColorMaker::green008756WithAlpha(1), .title = titles[i], .titleFont = Font::systemFontOfSize(16), .titleColor = Color::whiteColor(), .disabledColor = Color::whiteColor().withAlpha(0.5) }, nullptr, nullptr);
        button->setTitleColor(Color::whiteColor().withAlpha(0.6), ControlStateHighlighted);
        if (i == 1)
            button->setHighlighted(true);
        if (i == 2) {
            button->setBackgroundColor(QXColorMaker::grayA3A3A3WithAlpha(1));
            button->setEnabled(false);
        }
        content.addSubview(button);
    }
    caption(content, { 15, 84, 290, 18 }, "无边框颜色时不设圆角和边框");
    // Gives a corner radius and a border width but no border colour, which is the case the caption
    // above describes. Adding a colour here would take that case out of the gallery.
    auto square = QXUIFactory::buttonWithFrame({ 15, 108, 290, 44 }, { .backgroundColor = QXColorMaker::redFF3B30WithAlpha(1), .cornerRadius = 6, .borderWidth = 1, .title = "删除该表单", .titleFont = Font::boldSystemFontOfSize(17), .titleColor = Color::whiteColor(), .disabledColor = Color::lightGrayColor() }, nullptr, nullptr);
    content.addSubview(square);
    caption(content, { 15, 162, 290, 18 }, "图片按钮与搜索框");
    // Insets of 10 on each side of a 44 by 44 button leave 24 by 24 for the icon, while the whole
    // 44 remains the button's area.
    auto imageButton = QXUIFactory::buttonWithFrame({ 15, 186, 44, 44 }, { .image = "icon_search_button", .contentEdgeInsets = { 10, 10, 10, 10 } }, nullptr, nullptr);
    imageButton->setBackgroundColor(Color::whiteColor());
    content.addSubview(imageButton);
    auto search = QXUIFactory::searchBarWithFrame({ 70, 190, 235, 36 }, "搜索表单名称", true, nullptr, nullptr);
    content.addSubview(search);
    caption(content, { 15, 240, 290, 18 }, "标签");
    auto label = QXUIFactory::labelWithFrame({ 15, 264, 140, 30 }, Color::whiteColor(), 15, 1, brandColor(), Font::systemFontOfSize(14), brandColor(),
        "已审批 12 条", 1, 1);
    content.addSubview(label);
    auto plain = QXUIFactory::labelWithFrame({ 165, 264, 140, 30 }, QXColorMaker::yellowFFFBDEWithAlpha(1), 15, 1, std::nullopt,
        Font::systemFontOfSize(14), QXColorMaker::orangeFF5A12WithAlpha(1), "待处理 3 条", 1, 1);
    content.addSubview(plain);
}

void labels(Gallery&, View& content)
{
    // The names set here are the tag names the markups below use, so renaming one means changing
    // both places. The third markup also uses a tag named b that has no style here, to show how an
    // unknown tag is drawn.
    StyleBook styles;
    styles.setFont("body", Font::systemFontOfSize(15));
    styles.setColor("body", Color::blackColor());
    styles.setColor("Gray", QXColorMaker::gray999999WithAlpha(1));
    styles.setColor("Green", brandColor());
    styles.setFont("Bold", Font::boldSystemFontOfSize(15));
    styles.setUnderline("Link", UnderlineStyle::Single);
    styles.setColor("Link", QXColorMaker::blue596FD7WithAlpha(1));

    caption(content, { 15, 10, 290, 18 }, "带标记的文字");
    const char* markups[] = {
        "张三<Gray>发起的</Gray><Bold>[请假单]</Bold>",
        "李四<Gray>于 09:30 </Gray><Green>同意</Green><Gray>了你的申请</Gray>",
        "请查看<Link>附件：2026年预算明细.xlsx</Link>，<Gray>未知标记 <b>原样显示</b></Gray>",
    };
    // The running y keeps the blocks below one another. Three labels at a step of 52 take it from
    // 34 to 190, the alignment boxes start at 214 and end at 304, and the wrapped label runs from
    // 338 to 428, within the content height of 504. A fourth markup would still fit, ending at
    // 480.
    double y = 34;
    for (const char* markup : markups) {
        auto label = std::make_shared<QXLabel>(Rect(15, y, 290, 44));
        label->setBackgroundColor(Color::whiteColor());
        label->setAttributedText(styles.attributedStringFromMarkup(markup));
        content.addSubview(label);
        y += 52;
    }

    caption(content, { 15, y, 290, 18 }, "纵向对齐：顶部、居中、底部（框高 90）");
    y += 24;
    const std::pair<int64_t, const char*> alignments[] = {
        { QXVerticalAlignmentTop, "顶部对齐" },
        { QXVerticalAlignmentMiddle, "居中对齐" },
        { QXVerticalAlignmentBottom, "底部对齐" },
    };
    double x = 15;
    for (const auto& [alignment, text] : alignments) {
        auto label = std::make_shared<QXLabel>(Rect(x, y, 90, 90));
        label->setBackgroundColor(Color::whiteColor());
        label->setBorderWidth(0.5);
        label->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(1));
        label->setTextAlignment(TextAlignment::Center);
        label->setText(text);
        label->setVerticalAlignment(alignment);
        content.addSubview(label);
        x += 100;
    }
    y += 100;
    caption(content, { 15, y, 290, 18 }, "不限行数，自动换行");
    auto wrapped = std::make_shared<QXLabel>(Rect(15, y + 24, 290, 90));
    wrapped->setBackgroundColor(Color::whiteColor());
    wrapped->setFont(Font::systemFontOfSize(14));
    wrapped->setVerticalAlignment(QXVerticalAlignmentTop);
    wrapped->setText("审批意见：同意按计划执行，请各部门在本周五之前提交预算明细以及相关附件材料，逾期将顺延至下月处理。");
    content.addSubview(wrapped);
}

void imageViews(Gallery&, View& content)
{
    caption(content, { 15, 10, 290, 18 }, "图片视图：内边距 5、圆角、加载失败");
    Image picture = samplePicture();
    auto plain = std::make_shared<QXImageView>(Rect(15, 34, 80, 60));
    plain->setBackgroundColor(Color::whiteColor());
    // Insets of 5 leave 70 by 50 of the 80 by 60 frame for the picture, with the white background
    // showing as a rim.
    plain->setContentEdgeInsets({ 5, 5, 5, 5 });
    plain->setImage(picture);
    content.addSubview(plain);
    auto round = std::make_shared<QXImageView>(Rect(110, 34, 60, 60));
    round->setImage(picture);
    // A radius of 30 is half of the 60 by 60 frame, which turns the square view into a circle.
    round->setContentRadius(30);
    content.addSubview(round);
    auto failed = std::make_shared<QXImageView>(Rect(185, 34, 60, 60));
    // Shows the failed load named in the caption. It counts on nothing on the local machine
    // answering this request with a picture; a local web server that did would change the scene.
    failed->setImageWithUrl("http://127.0.0.1/checkCode.ashx?0.5", {}, {});
    content.addSubview(failed);

    caption(content, { 15, 110, 290, 18 }, "气泡两侧拉伸：60 → 120 → 220");
    Image bubble = bubblePicture();
    double y = 134;
    for (double length : { 60.0, 120.0, 220.0 }) {
        // The first length, 60, is the bubble's own width and serves as the reference for the two
        // stretched ones. The view's frame is taken from the size of the returned image, so the
        // view itself adds no scaling.
        Image stretched = QXCommonUtil::image(bubble, length);
        auto view = std::make_shared<ImageView>(Rect(15, y, stretched.size().width, stretched.size().height));
        view->setImage(stretched);
        content.addSubview(view);
        y += 40;
    }
}

// Fixed rows for the table scene, without any state, so one shared object can serve a table
// however often the scene is built.
class Sections : public TableViewDataSource, public TableViewDelegate {
public:
    long numberOfSectionsInTableView(TableView&) override { return 2; }
    // These counts have to agree with the titles array below, which is indexed without a check.
    // The first section has three rows, so its empty fourth title is there just to fill the array.
    long tableViewNumberOfRowsInSection(TableView&, long section) override { return section == 0 ? 3 : 4; }
    std::string tableViewTitleForHeaderInSection(TableView&, long section) override { return section == 0 ? "今天" : "更早"; }
    std::shared_ptr<TableViewCell> tableViewCellForRow(TableView& table, const IndexPath& path) override
    {
        static const char* titles[2][4] = {
            { "请假单 · 张三", "报销单 · 李四", "出差申请 · 王五", "" },
            { "采购申请 · 赵六", "合同审批 · 钱七", "用印申请 · 孙八", "加班申请 · 周九" },
        };
        // A reused cell still carries the texts of the row it showed before, which is why both
        // texts are set after this step for new and reused cells alike.
        auto cell = table.dequeueReusableCell("row");
        if (!cell)
            cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "row");
        cell->textLabel()->setText(titles[path.section][path.row]);
        cell->detailTextLabel()->setText(path.section == 0 ? "待审批 · 09:30" : "已审批 · 12月10日");
        return cell;
    }
    // Tells the table that its source takes edits, which goes with the delete button the scene
    // opens on a row. No commit is handled here, as the scene ends with the button showing.
    bool implementsCommitEditingStyle() const override { return true; }
    std::optional<double> tableViewHeightForRow(TableView&, const IndexPath&) override { return 56; }
};

void table(Gallery& gallery, View& content)
{
    // Static so that the source is still there when the table is drawn after this function has
    // returned, whether or not the table keeps it alive itself. The picker and tab strip scenes do
    // the same.
    static auto sections = std::make_shared<Sections>();
    auto table = QXUIFactory::tableView();
    table->setFrame(content.bounds());
    table->setBackgroundColor(Color::whiteColor());
    table->setDataSource(sections);
    table->setDelegate(sections);
    content.addSubview(table);
    table->reloadData();
    // The rows have to exist and have their places before one of them can show its delete button.
    // The second that passes afterwards lets the button finish sliding in before the picture is
    // taken.
    gallery.settle();
    table->showDeleteConfirmation(IndexPath(1, 0));
    gallery.advance(1);
}

// The second column lists the same six cities whatever the first column shows. They belong to the
// third province, so the scene has to select row 2 in the first column for the two to match.
class Cities : public PickerViewDataSource, public PickerViewDelegate {
public:
    long numberOfComponentsInPickerView(PickerView&) override { return 2; }
    long pickerViewNumberOfRowsInComponent(PickerView&, long component) override { return component == 0 ? 5 : 6; }
    std::string pickerViewTitleForRow(PickerView&, long row, long component) override
    {
        static const char* provinces[] = { "北京市", "上海市", "广东省", "浙江省", "四川省" };
        static const char* cities[] = { "广州市", "深圳市", "珠海市", "汕头市", "佛山市", "韶关市" };
        return component == 0 ? provinces[row] : cities[row];
    }
};

void picker(Gallery& gallery, View& content)
{
    static auto cities = std::make_shared<Cities>();
    caption(content, { 15, 10, 290, 18 }, "选择地区");
    auto picker = std::make_shared<PickerView>(Rect(0, 288, 320, 216));
    picker->setBackgroundColor(Color::whiteColor());
    picker->setDataSource(cities);
    picker->setDelegate(cities);
    content.addSubview(picker);
    picker->reloadAllComponents();
    // The row comes first and the column second: row 2 of column 0 is 广东省 and row 1 of column 1 is
    // 深圳市. The data is loaded before this, so the rows to select are known, and neither selection
    // is animated.
    picker->selectRow(2, 0, false);
    picker->selectRow(1, 1, false);
    gallery.advance(1);
}

void datePicker(Gallery& gallery, View& content)
{
    caption(content, { 15, 10, 290, 18 }, "选择日期和时间");
    auto picker = std::make_shared<DatePicker>(Rect(0, 288, 320, 216));
    picker->setBackgroundColor(Color::whiteColor());
    picker->setDatePickerMode(DatePickerMode::DateAndTime);
    // A fixed moment, so that the picture is the same on whatever day the gallery is run.
    picker->setDate(Date::fromComponents(2026, 12, 12, 9, 30));
    content.addSubview(picker);
    gallery.advance(1);
}

// Background for the scenes that lay something over a page. The rows are 44 high at a step of 45,
// starting at 34, so a gap of 1 shows the page's grey as a separator; the last row ends at 34 + 4
// × 45 + 44 = 258.
void formBehind(View& content)
{
    caption(content, { 15, 10, 290, 18 }, "表单内容");
    for (int i = 0; i < 5; ++i) {
        auto row = std::make_shared<Label>(Rect(0, 34.0 + i * 45, 320, 44));
        row->setBackgroundColor(Color::whiteColor());
        row->setText(std::string("  字段 ") + std::to_string(i + 1) + "：示例内容");
        content.addSubview(row);
    }
}

void alert(Gallery& gallery, View& content)
{
    formBehind(content);
    auto alert = QXAlertView::initWithTitle("温馨提示", "确定要删除这条记录吗？删除后无法恢复。", "取消", "确定");
    alert->show();
    gallery.advance(1);
}

void oneButtonAlert(Gallery& gallery, View& content)
{
    formBehind(content);
    QXProgressHUD::alertWithTitle("提交失败", "网络连接失败，请检查网络设置后重试");
    // Runs what the HUD call may have queued before time moves, so that the second that follows
    // counts from the alert's appearance. The other HUD scenes keep the same order.
    gallery.settle();
    gallery.advance(1);
}

void actionSheet(Gallery& gallery, View& content)
{
    formBehind(content);
    // The empty weak pointer means there is no delegate: the sheet is here to be looked at, and a
    // choice made on it is reported to nobody.
    auto sheet = std::make_shared<ActionSheet>("选择图片来源", std::weak_ptr<ActionSheetDelegate>(), "取消", std::nullopt,
        std::vector<std::string> { "拍照", "从手机相册选择" });
    sheet->showInView(&content);
    gallery.advance(1);
}

void hudActivity(Gallery& gallery, View& content, bool dim)
{
    formBehind(content);
    QXProgressHUD::hudExecutingWithTitle(dim ? "正在提交..." : "正在加载...", dim);
    gallery.settle();
    gallery.advance(1);
}

void hudCheckmark(Gallery& gallery, View& content)
{
    formBehind(content);
    QXProgressHUD::hudCompleteWithTitle("保存成功");
    gallery.settle();
    gallery.advance(1);
}

void progressBar(Gallery& gallery, View& content)
{
    formBehind(content);
    QXProgressHUD::showProgressOnParent(content, 1);
    gallery.advance(1.0);
}

// Supplies both halves of the tab strip from the one titles array, the head labels and the pages
// below them, so a tab and its page agree by index. The tab count has to match the length of that
// array.
class StripTabs : public QXHeadScrollViewDataSource, public QXHeadScrollViewDelegate {
public:
    int64_t numberOfTabsForHeadScrollView(QXHeadScrollView&) override { return 4; }
    std::shared_ptr<View> headScrollViewHeadCellViewForHeadAtIndex(QXHeadScrollView&, int64_t index) override
    {
        auto label = std::make_shared<Label>(Rect(0, 0, 64, 44));
        label->setText(titles[index]);
        label->setFont(Font::systemFontOfSize(15));
        label->setTextAlignment(TextAlignment::Center);
        return label;
    }
    std::shared_ptr<View> headScrollViewContentCellViewForContentAtIndex(QXHeadScrollView&, int64_t index) override
    {
        // Made without a frame, which is left to the strip; the views inside are placed for a page
        // 320 wide, with margins of 20 around a width of 280.
        auto page = std::make_shared<View>();
        page->setBackgroundColor(Color::whiteColor());
        auto label = std::make_shared<Label>(Rect(20, 20, 280, 30));
        label->setText(std::string(titles[index]) + "列表");
        label->setFont(Font::boldSystemFontOfSize(20));
        page->addSubview(label);
        for (int row = 0; row < 5; ++row) {
            auto line = std::make_shared<View>(Rect(20, 70.0 + row * 44, 280, 0.5));
            line->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1));
            page->addSubview(line);
        }
        return page;
    }
    // The second title has four characters and gets 90 instead of 64. The four tabs add up to 64 +
    // 90 + 64 + 64 = 282, less than the screen's 320.
    std::optional<double> headScrollViewWidthForHeadCellAtIndex(QXHeadScrollView&, int64_t index) override { return index == 1 ? 90 : 64; }
    std::optional<double> headHeightForHeadScrollView(QXHeadScrollView&) override { return 44; }

    const char* titles[4] = { "待办", "已办事项", "抄送", "我的" };
};

// Builds the strip shared by the four tab strip scenes and lets it come to rest. It returns the
// strip so that the tap and drag scenes can go on from that resting state.
std::shared_ptr<QXHeadScrollView> tabStrip(Gallery& gallery, View& content, int64_t style)
{
    static auto tabs = std::make_shared<StripTabs>();
    auto strip = std::make_shared<QXHeadScrollView>(content.bounds());
    strip->setDataSource(tabs);
    strip->setDelegate(tabs);
    strip->setHeadBckgroundColor(Color::whiteColor());
    strip->setSelectedStyle(style);
    if (style == QXHeadSelectedStyleDot)
        strip->setSelectedMarkViewColor(QXColorMaker::greenD6EFE2WithAlpha(1));
    content.addSubview(strip);
    gallery.settle();
    gallery.advance(1);
    return strip;
}

void tabStripTapped(Gallery& gallery, View& content)
{
    auto strip = tabStrip(gallery, content, QXHeadSelectedStyleUnderline);
    gallery.window().tapView(*strip->tabButtonAtIndex(2));
    // Half of the mark's sliding time puts it midway between the first and third tabs. The
    // snapshot that follows settles without advancing the clock, so a further advance() here would
    // lose the moment.
    gallery.advance(QXHeadScrollView::markDuration / 2);
}

void tabStripDragged(Gallery& gallery, View& content)
{
    auto strip = tabStrip(gallery, content, QXHeadSelectedStyleUnderline);
    // A finger holds the pages half way from the first tab to the second.
    Point start = strip->convertPointTo({ 300, 200 }, nullptr);
    // The touch is given in window coordinates, which is why the start point was converted: the
    // strip begins below the 64 high bar, so 300, 200 in the strip is 300, 264 in the window.
    gallery.window().touchDown(start);
    // Sixteen moves of 10 to the left make 160, half of the 320 wide page, spread over 0.32
    // seconds. Moving in steps gives the strip a real drag to follow instead of a single jump.
    for (int step = 1; step <= 16; ++step) {
        gallery.advance(0.02);
        gallery.window().touchMove({ start.x - 10.0 * step, start.y });
    }
    // An extra picture under a name of its own, taken while the finger is still down. The scene's
    // regular picture follows once the drag is over.
    gallery.snapshot("tab-strip-mid-drag");
    gallery.advance(0.5);
    // Lifts the finger where the last move left it: 160 is 16 × 10, so it has to change together
    // with the loop above. The finger rested for half a second before this, and the pages get a
    // second afterwards to come to rest.
    gallery.window().touchUp({ start.x - 160, start.y });
    gallery.advance(1);
}

void textField(Gallery& gallery, View& content)
{
    caption(content, { 15, 10, 290, 18 }, "用户名");
    auto field = QXUIFactory::textFieldWithFrame({ 15, 34, 290, 40 }, "请输入用户名");
    content.addSubview(field);
    auto password = QXUIFactory::textFieldWithFrame({ 15, 84, 290, 40 }, "请输入密码");
    password->setSecureTextEntry(true);
    content.addSubview(password);
    gallery.settle();
    // Focus has to come before the typing: the window's insertText() names no field, so the text
    // goes to the one that is first responder. The second that follows lets the keyboard finish
    // coming up.
    field->becomeFirstResponder();
    gallery.window().insertText("张晓明");
    gallery.advance(1);
}

void blurredSnapshot(Gallery& gallery, View& content)
{
    formBehind(content);
    // The rows have to be laid out before the window is copied. The copy in turn has to be taken
    // before the backdrop is added, or the backdrop would be part of its own picture.
    gallery.settle();
    // As the small input pages do: the window's picture, blurred, behind a panel.
    Image snapshot = QXCommonUtil::imageWithViewPrintScreen(&gallery.window());
    Image blurred = Blur::blurredImage(snapshot, 8, 3, Color::fromWhite(1, 0.3));
    auto backdrop = std::make_shared<ImageView>(gallery.window().bounds());
    backdrop->setImage(blurred);
    // Added to the window and not to the content view, because the blurred picture shows the whole
    // window and has to cover the title bar as well.
    gallery.window().addSubview(backdrop);
    auto panel = std::make_shared<View>(Rect(30, 160, 260, 150));
    panel->setBackgroundColor(Color::whiteColor());
    panel->setCornerRadius(8);
    panel->setShadowOpacity(0.25);
    panel->setShadowOffset({ 0, 2 });
    panel->setShadowRadius(8);
    backdrop->addSubview(panel);
    auto title = std::make_shared<Label>(Rect(0, 16, 260, 24));
    title->setText("请输入验证码");
    title->setTextAlignment(TextAlignment::Center);
    title->setFont(Font::boldSystemFontOfSize(17));
    panel->addSubview(title);
    auto code = QXUIFactory::textFieldWithFrame({ 20, 60, 220, 36 }, "验证码");
    panel->addSubview(code);
}

// The order here is the order of drawing and of the numbers in the window's title. The list holds
// functions and texts and reads no colour until a scene is built. Its nineteen scenes give twenty
// pictures, since the drag scene writes one more itself.
const std::vector<Scene>& scenes()
{
    static const std::vector<Scene> list = {
        { "buttons", "按钮", buttons },
        { "labels-markup", "标签", labels },
        { "image-views", "图片视图", imageViews },
        { "table-swipe-delete", "待办事项", table },
        { "picker", "地区", picker },
        { "date-picker", "日期", datePicker },
        { "alert", "两键提示", alert },
        { "alert-one-button", "单键提示", oneButtonAlert },
        { "action-sheet", "操作表", actionSheet },
        { "hud-activity", "加载中", [](Gallery& g, View& c) { hudActivity(g, c, false); } },
        { "hud-activity-dim", "提交中", [](Gallery& g, View& c) { hudActivity(g, c, true); } },
        { "hud-checkmark", "完成", hudCheckmark },
        { "progress-bar", "细进度条", progressBar },
        { "tab-strip-block", "标签栏", [](Gallery& g, View& c) { tabStrip(g, c, QXHeadSelectedStyleBlock); } },
        { "tab-strip-dot", "标签栏", [](Gallery& g, View& c) { tabStrip(g, c, QXHeadSelectedStyleDot); } },
        { "tab-strip-mid-slide", "标签栏", tabStripTapped },
        { "tab-strip-after-drag", "标签栏", tabStripDragged },
        { "text-field-keyboard", "登录", textField },
        { "blurred-snapshot", "验证码", blurredSnapshot },
    };
    return list;
}

#if QX_GALLERY_WINDOW

// A clear window in front of every scene that takes each tap on the screen, so that a click moves
// on rather than pressing whatever control the scene shows.
class NextSceneWindow : public Window {
public:
    explicit NextSceneWindow(std::function<void()> next)
        : m_next(std::move(next))
    {
        setBackgroundColor(Color::clearColor());
        setWindowLevel(1000);
    }
    std::string className() const override { return "NextSceneWindow"; }
    // The touches stop here rather than travel up the responder chain.
    void touchesBegan(const TouchList&) override { }
    void touchesMoved(const TouchList&) override { }
    // The release moves on, not the press, so one click counts once; a cancelled touch leaves the
    // scene as it is.
    void touchesEnded(const TouchList&) override { m_next(); }
    void touchesCancelled(const TouchList&) override { }

private:
    std::function<void()> m_next;
};

// Runs the same scenes with a presenter attached. Without a display it returns 1 before any scene
// is built, so no pictures are written to the output folder either.
int showInWindow(const std::optional<std::filesystem::path>& folder, const std::optional<std::filesystem::path>& screenshots)
{
    if (!GtkHost::initialize()) {
        std::fprintf(stderr, "qxbpm-gallery: --window needs a display, and none could be opened (is DISPLAY set?)\n");
        return 1;
    }
    GtkHost::Options options;
    options.title = "qxbpm-gallery";
    // Declared before the tap window and the gallery, whose callbacks refer to it. Locals are
    // destroyed in reverse order, so the host outlives both.
    GtkHost host(options);
    // The host turns the run loop on the system clock; the scenes are built on a virtual one, which
    // stays in force while they are shown, so each scene stays still at the moment of its picture.
    Clock::setCurrent(std::make_shared<VirtualClock>());
    auto next = std::make_shared<NextSceneWindow>([&host] { host.quit(); });

    Gallery gallery(folder);
    gallery.setPresenter([&](const std::string& name, size_t index, size_t count) {
        // The index counts from 0 and the title from 1: the first of nineteen scenes reads
        // "qxbpm-gallery 1/19: buttons".
        host.setTitle("qxbpm-gallery " + std::to_string(index + 1) + "/" + std::to_string(count) + ": " + name);
        if (!screenshots) {
            // Blocks until a tap calls quit() or the viewer closes the window. Both end the run,
            // and isOpen() tells them apart: still open means the next scene, closed means the
            // viewer is done.
            host.run();
            return host.isOpen();
        }
        // Read before show(), so that a frame drawn by that call already counts as new. With 7
        // frames drawn so far, the screenshot waits for the eighth; before that the display could
        // still hold the previous scene. Writing is tried again on later checks until it works or
        // 10 seconds are over.
        int framesBefore = host.framesDrawn();
        host.show();
        auto path = *screenshots / (name + ".png");
        // The window draws the new scene on the display's next frame.
        if (host.runUntil([&] { return host.framesDrawn() > framesBefore && host.writeScreenshot(path); }, 10)) {
            std::printf("%s\n", path.c_str());
        } else {
            std::fprintf(stderr, "could not write %s\n", path.c_str());
            gallery.addFailure();
        }
        // A screenshot that failed has been counted and does not end the run; a closed window does
        // end the showing.
        return host.isOpen();
    });
    gallery.showAll(scenes());
    return gallery.failures() ? 1 : 0;
}

#endif

// Creates the folder with any missing parents; one that already exists is no error. On failure it
// has printed the reason itself, so the caller just ends with status 1.
std::optional<std::filesystem::path> makeFolder(const char* name)
{
    std::filesystem::path folder = name;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "cannot create %s: %s\n", folder.c_str(), error.message().c_str());
        return std::nullopt;
    }
    return folder;
}

// The usage on standard error and status 2 for a line that does not read; on standard output and
// status 0 when it was asked for. It names the program, not the path it was started by.
int usage(bool asked = false)
{
    std::fputs("usage: qxbpm-gallery OUT_DIR\n       qxbpm-gallery --window [--screenshots SHOT_DIR] [OUT_DIR]\n", asked ? stdout : stderr);
    return asked ? 0 : 2;
}

} // namespace

// Reads the whole command line before touching the disk, so a line that does not read leaves no
// folders behind. Then come the folders, the run loop and the screen, and last the clock and the
// gallery, in the window or without it.
int main(int argc, char** argv)
{
    bool window = false;
    const char* screenshots = nullptr;
    const char* out = nullptr;
    // Words may come in any order. An option that is not known, a second folder, or --screenshots
    // as the last word with no folder after it ends in the final branch and prints the usage.
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--help")
            return usage(true);
        if (argument == "--window")
            window = true;
        else if (argument == "--screenshots" && i + 1 < argc)
            screenshots = argv[++i];
        else if (!argument.starts_with("-") && !out)
            out = argv[i];
        else
            return usage();
    }
    // Without a window the pictures are the whole result, so OUT_DIR is required, and
    // --screenshots has nothing to capture. With --window alone both folders may be missing and
    // nothing is written.
    if (!window && (!out || screenshots))
        return usage();

    std::optional<std::filesystem::path> folder;
    std::optional<std::filesystem::path> screenshotFolder;
    // The assignment stands inside the test: the folder is made if one was named, and the run ends
    // if that failed. A folder that was not named stays empty, which the gallery takes as no
    // pictures wanted.
    if (out && !(folder = makeFolder(out)))
        return 1;
    if (screenshots && !(screenshotFolder = makeFolder(screenshots)))
        return 1;

    // Comes before any scene work, since the scenes run their tasks and timers on the main run
    // loop from this thread.
    RunLoop::main().adoptCurrentThread();
    Screen::mainScreen().reset();

    if (window) {
#if QX_GALLERY_WINDOW
        return showInWindow(folder, screenshotFolder);
#else
        std::fprintf(stderr, "qxbpm-gallery: this build has no desktop window (GTK was not found)\n");
        return 1;
#endif
    }

    // Has to be in force before the first scene is built, or its animations would start on the
    // system clock. The window path sets its own virtual clock after creating the host.
    Clock::setCurrent(std::make_shared<VirtualClock>());
    Gallery gallery(folder);
    gallery.showAll(scenes());
    return gallery.failures() ? 1 : 0;
}
