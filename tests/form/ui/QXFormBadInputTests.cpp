// Forms whose definitions and values are not what their control types expect: the table shows what
// it can, never crashes, and the input panel stays usable with very long option lists.

#include "form/model/QXFormDataGroupModel.h"
#include "form/model/QXFormDataProcessor.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormTemplateModel.h"
#include "form/model/QXRuleQueue.h"
#include "form/ui/cells/QXBaseFormFieldTableViewCell.h"
#include "form/ui/panel/QXTalkerView.h"
#include "form/ui/screen/QXFormDataRender.h"
#include "foundation/QXLabel.h"
#include "net/QXRoleActionModel.h"
#include "net/QXServerNotices.h"
#include "net/QXSessionState.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

using namespace qx;

namespace {

// Each test gets a virtual clock, a reset run loop and a key window, so timed work moves on as the
// test advances the loop. load() takes field definitions through the processor and its rules into
// a shown table; a test then puts odd values on the fields and binds the rows. The panel test
// needs only the window, because the panel is a shared object that works without a form.
class FormBadInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock and the loop are replaced before the session and the window, so that what
        // those start runs on virtual time.
        Clock::setCurrent(std::make_shared<VirtualClock>());
        RunLoop::main().reset();
        RunLoop::main().adoptCurrentThread();
        QXSessionState::install(std::make_shared<QXSessionState>());
        QXServerNotices::Presenter presenter;
        presenter.alert = [this](const std::string& title, const std::string&) { alerts.push_back(title); };
        presenter.hudComplete = [](const std::string&) { };
        presenter.hudDismiss = [] { };
        // The callback is dropped, so a question asked here stays unanswered and a step waiting
        // for its answer would not go on.
        presenter.ask = [](const std::string&, const std::string&, const std::string&, const std::string&, std::function<void(int64_t)>) { };
        QXServerNotices::setPresenter(presenter);
        window = std::make_shared<Window>(Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
    }

    // The panel outlives the test, so it is hidden first, and the loop is run to let the hiding
    // finish while the window still exists. The view then goes before the processor it reads from.
    void TearDown() override
    {
        QXTalkerView::sharedTalkerView()->hideTalkerView();
        RunLoop::main().advance(1);
        RunLoop::main().runUntilIdle();
        render.reset();
        processor.reset();
        window.reset();
        // The presenter's alert callback holds this fixture, so it has to be replaced before the
        // fixture is destroyed.
        QXServerNotices::setPresenter({});
        QXSessionState::install(nullptr);
        RunLoop::main().reset();
        Clock::reset();
    }

    // The id doubles as caption and field name, so a test finds a field by the caption it shows,
    // and a very long id gives a very long caption. Every field shares one group name, which keeps
    // them together in one packaged group.
    static Value definition(const std::string& id, int type, std::initializer_list<Value::Entry> extra = {})
    {
        Value field = Value::dictionary({ { "Id", id }, { "EntityFormId", "bad" }, { "Caption", id }, { "FieldName", id }, { "ControlTypes", type },
            { "GroupName", "组" } });
        for (auto& entry : extra)
            field.set(entry.first, entry.second);
        return field;
    }

    // Returns void because ASSERT can only stand in such a function. The view is built last, after
    // the load and its rules have ended, so it starts from settled fields.
    void load(const Value& fields)
    {
        processor = QXFormDataProcessor::create();
        processor->setFormTplId("bad");
        // The fixture has no server, so the template is placed in the processor's own store under
        // the form id set just before. The load then finds it there.
        processor->templateStore().setTemplateModel(QXBaseModel::modelWithDicData<QXFormTemplateModel>(Value::dictionary({ { "Id", "bad" }, { "name", "坏数据" },
            { "version", 1 }, { "appearanceHash", "{}" }, { "autoFillHash", "{}" }, { "dataSourceHash", "{}" }, { "controlNameHash", "{}" },
            { "fields", fields } })));
        auto rights = std::make_shared<QXRoleActionModel>();
        rights->setFormU(true);
        processor->setObjRoleActionModel(rights);
        bool loaded = false;
        // The callback writes to a local variable, so the loop is run right here until it has been
        // called.
        processor->loadFormDataWithFinishedBlock([&](const QXOutcome&) { loaded = true; });
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return loaded; }, 120));
        ASSERT_TRUE(QXRuleQueue::shared().waitUntilIdle(120));
        render = std::make_shared<QXFormDataRender>();
        render->setFrame(Rect(0, 64, window->bounds().width(), window->bounds().height() - 64));
        render->setDataProcessor(processor);
        window->addSubview(render);
        render->viewRefresh();
        window->layoutNow();
    }

    // Binds every row, scrolling through the whole table, and draws each screenful.
    void bindEveryRow()
    {
        auto table = render->tableView();
        double height = table->contentSize().height;
        // Steps of half a screenful make the drawings overlap: content of 1000 in a table of 400
        // is drawn at 0, 200, 400, 600 and 800, so a row cut by an edge comes further in on a
        // neighbouring step.
        for (double y = 0; y < height; y += table->bounds().height() / 2) {
            table->setContentOffset(Point(0, y));
            window->layoutNow();
            EXPECT_FALSE(Renderer::imageOfView(*window).isNull());
        }
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<QXFormDataProcessor> processor;
    std::shared_ptr<QXFormDataRender> render;
    std::vector<std::string> alerts;
};

// Ten fields load with plain definitions, then nine get values that mostly do not suit their type.
// Four rows are checked for their text; the others only have to come through binding and drawing.
TEST_F(FormBadInputTest, ValuesOfTheWrongTypeAreShownAsFarAsTheyGo)
{
    std::string longCaption;
    for (int i = 0; i < 2000; ++i)
        longCaption += "长";
    load(Value::array({ definition("text", 0), definition("multi", 1), definition("label", 6), definition("photos", 7),
        definition("tags", 8, { { "DataSourceType", 1 }, { "DataSource", "甲|乙" } }), definition("files", 11),
        definition("radio", 12, { { "DataSourceType", 1 }, { "DataSource", "是|否" } }), definition(longCaption, 0),
        definition("unknown", 14), definition("markup", 0) }));

    // Set after the load, so the values reach the fields directly and it is the cells that have to
    // cope with them.
    processor->fieldWithId("text")->setValue(Value(42));
    processor->fieldWithId("multi")->setValue(Value::dictionary({ { "a", 1 } }));
    processor->fieldWithId("label")->setValue(Value::array({ Value(1), Value(2) }));
    processor->fieldWithId("photos")->setValue(Value::dictionary({ { "not", "a list" } }));
    processor->fieldWithId("tags")->setValue(Value(7));
    processor->fieldWithId("files")->setValue(Value("three files"));
    processor->fieldWithId("radio")->setValue(Value::array());
    processor->fieldWithId("unknown")->setValue(Value("shown read-only"));
    processor->fieldWithId("markup")->setValue(Value("<b>粗</b>\x01\x02\t&amp;\n下一行"));
    RunLoop::main().advance(1);
    RunLoop::main().runUntilIdle();
    bindEveryRow();

    // Scrolls to the row before asking for its cell, since a table holds cells only for rows near
    // the screen. Each call scrolls again, because a cell kept from an earlier call may since have
    // been reused. Gives null for an id not in the group or a cell of another class.
    auto cellOf = [&](const std::string& id) -> std::shared_ptr<QXBaseFormFieldTableViewCell> {
        auto field = processor->fieldWithId(id);
        // The first group is enough, as all definitions share a group name, and a field's place in
        // it is also its table row.
        auto& fields = processor->packagedFields().front()->fieldsArray();
        for (size_t i = 0; i < fields.size(); ++i) {
            if (fields[i] == field) {
                IndexPath path(static_cast<long>(i), 0);
                render->tableView()->scrollToRow(path, TableViewScrollPosition::Middle, false);
                window->layoutNow();
                return std::dynamic_pointer_cast<QXBaseFormFieldTableViewCell>(render->tableView()->cellForRow(path));
            }
        }
        return nullptr;
    };
    ASSERT_TRUE(cellOf("text"));
    EXPECT_EQ(cellOf("text")->valueLabel()->text(), "42");
    ASSERT_TRUE(cellOf("files"));
    // A text where a list of files belongs counts as no files.
    EXPECT_EQ(cellOf("files")->valueLabel()->text(), "共 0 个文件");
    ASSERT_TRUE(cellOf("unknown"));
    // Control type 14 falls back to the label cell, which still shows the value.
    EXPECT_EQ(cellOf("unknown")->className(), "QXFormLabelFieldCell");
    EXPECT_EQ(cellOf("unknown")->valueLabel()->text(), "shown read-only");
    ASSERT_TRUE(cellOf("markup"));
    // Only the tag is looked for, so the test does not fix how the control characters and the line
    // break appear.
    EXPECT_NE(cellOf("markup")->valueLabel()->text().find("<b>粗</b>"), std::string::npos);
}

// The shared panel is used twice over the same 5000 options, first as a search list and then as a
// picker, to show that both open, draw or confirm at that length.
TEST_F(FormBadInputTest, PanelTakesFiveThousandOptions)
{
    Value options = Value::array();
    for (int i = 0; i < 5000; ++i)
        options.append("选项" + std::to_string(i));
    auto panel = QXTalkerView::sharedTalkerView();
    Value picked;
    panel->setTalkerType(talkerTypeSearchList);
    panel->setInputedString("选项4999");
    panel->setDataSource(options);
    panel->setPickerViewSelectedBlock([&](const Value& value) { picked = value; });
    panel->showTalkerView();
    RunLoop::main().advance(1);
    RunLoop::main().runUntilIdle();
    window->layoutNow();
    EXPECT_FALSE(Renderer::imageOfView(*window).isNull());
    // Scrolling away from the preset text must not change what the confirm button hands back.
    panel->tableView()->setContentOffset(Point(0, 100000));
    window->layoutNow();
    panel->sureButtonClicked();
    RunLoop::main().advance(1);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(picked, Value("选项4999"));

    panel->setTalkerType(talkerTypePicker);
    panel->setDataSource(options);
    panel->setPickerViewSelectedBlock([&](const Value& value) { picked = value; });
    panel->showTalkerView();
    RunLoop::main().advance(1);
    RunLoop::main().runUntilIdle();
    panel->sureButtonClicked();
    RunLoop::main().advance(1);
    RunLoop::main().runUntilIdle();
    // No picker row was chosen, so the first option comes back. The variable still held option
    // 4999 from the search list, so this also shows that the second callback ran.
    EXPECT_EQ(picked, Value("选项0"));
}

} // namespace
