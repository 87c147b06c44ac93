#pragma once

// A small form of field models wired as the processor wires them, on a virtual clock, for the tests
// of the field rules.

#include "FormModelTestSupport.h"
#include "form/model/QXFieldRules.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXRuleQueue.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

class RuleTestForm {
public:
    // Rule tables as the template carries them, already parsed.
    qx::Value appearanceHash { qx::Value::dictionary() };
    qx::Value autoFillHash { qx::Value::dictionary() };
    qx::Value dataSourceHash { qx::Value::dictionary() };
    qx::Value controlNameHash { qx::Value::dictionary() };
    QXFormFieldMapPointer map { std::make_shared<QXFormFieldMap>() };

    static qx::Value definition(const std::string& id, std::initializer_list<qx::Value::Entry> entries)
    {
        qx::Value dic = qx::Value::dictionary({ { "Id", id }, { "Caption", id }, { "FieldName", id }, { "ControlTypes", 0 } });
        for (auto& [key, value] : entries)
            dic.set(key, value);
        return dic;
    }

    // Adds a main-form field; its name in formulas is its id.
    std::shared_ptr<QXFormFieldCellModel> add(const std::string& id, std::initializer_list<qx::Value::Entry> entries = {})
    {
        controlNameHash.set(id, id);
        auto field = QXFormFieldCellModel::create(definition(id, entries), 0, true);
        (*map)[id] = field;
        m_order.push_back(field);
        return field;
    }

    // Binds every field as packaging does and gives each its silent first value.
    void wire()
    {
        for (auto& field : m_order) {
            field->setAppearanceHash(appearanceHash);
            field->setAutoFillHash(autoFillHash);
            field->setDataSourceHash(dataSourceHash);
            field->setFormDicWithFieldId(map);
            field->setControlNameHash(controlNameHash);
        }
        for (auto& field : m_order)
            field->setValue(qx::Value());
    }

    // A controller drives the dependants of one table.
    static void link(qx::Value& table, const std::string& controller, std::initializer_list<const char*> dependants)
    {
        qx::Value list = qx::Value::array();
        for (auto* id : dependants)
            list.append(qx::Value::dictionary({ { "Id", id } }));
        table.set(controller, list);
    }

private:
    std::vector<std::shared_ptr<QXFormFieldCellModel>> m_order;
};

class RuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qx::Clock::setCurrent(std::make_shared<qx::VirtualClock>());
        qx::RunLoop::main().reset();
        qx::RunLoop::main().adoptCurrentThread();
        QXRuleQueue::shared().resetForTesting();
    }

    void TearDown() override
    {
        EXPECT_TRUE(QXRuleQueue::shared().waitUntilIdle(120)) << "the field rules were still at work after 120 s";
        qx::RunLoop::main().reset();
        qx::Clock::reset();
    }

    // Lets every rule work run to its end, timers included.
    void settle() { ASSERT_TRUE(QXRuleQueue::shared().waitUntilIdle(120)) << "the field rules were still at work after 120 s"; }

    // Moves the virtual clock on by that many milliseconds, running what falls due.
    void advanceMilliseconds(double milliseconds)
    {
        qx::RunLoop::main().runUntilIdle();
        qx::RunLoop::main().advance(milliseconds / 1000);
        qx::RunLoop::main().runUntilIdle();
    }
};
