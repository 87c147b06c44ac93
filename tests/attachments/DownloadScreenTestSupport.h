#pragma once

// The download screens on a logged-on user's queue: a root screen in the window that presents them,
// finished files written as the queue keeps them, and the screen registry's openers recorded.

#include "QueuedFilesTestSupport.h"

#include "foundation/QXCustomNavigationBar.h"
#include "platform/ui/PopupMenu.h"
#include "foundation/QXScreenRegistry.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"

class DownloadScreenTest : public QueuedFilesTest {
protected:
    void SetUp() override
    {
        QueuedFilesTest::SetUp();
        m_root = std::make_shared<qx::ViewController>();
        m_window->setRootViewController(m_root);
        // The one-time guide of the more button has been seen, so no picture covers the screens.
        QXCustomNavigationBar::setFirstShowFlagsSource([] { return qx::Value::dictionary({ { "HaveShowMoreButtonGuide", 1 } }); });
        QXScreenRegistry::setFormInstanceOpener([this](qx::ViewController&, const qx::Value& title, const qx::Value& formTplId, const qx::Value& instanceId, bool editable) {
            opened.push_back("form " + title.stringValue() + " " + formTplId.stringValue() + " " + instanceId.stringValue() + (editable ? " editable" : " read-only"));
        });
        QXScreenRegistry::setArticleOpener([this](qx::ViewController&, const qx::Value& title, const qx::Value& articleId) {
            opened.push_back("article " + title.stringValue() + " " + articleId.stringValue());
        });
    }
    void TearDown() override
    {
        qx::PopupMenu::dismissMenu();
        QXScreenRegistry::unregisterAll();
        QXCustomNavigationBar::setFirstShowFlagsSource(nullptr);
        if (m_root && m_root->presentedViewController())
            m_root->dismissViewControllerAnimated(false);
        m_root.reset();
        QueuedFilesTest::TearDown();
    }

    // A finished file of the form "F" and the instance, with its bytes in place.
    static qx::Value finished(const std::string& name, const std::string& instanceId, const std::string& formId = "F")
    {
        return qx::Value::dictionary({ { "fileName", qx::Value(name) }, { "formId", qx::Value(formId) }, { "instanceId", qx::Value(instanceId) },
            { "fileLength", "2048" }, { "time", "2026-12-01 10:00:00" }, { "downloadState", 2 } });
    }
    void writeFinished(const std::vector<qx::Value>& records)
    {
        qx::Value list = qx::Value::array();
        for (auto& record : records) {
            list.append(record);
            std::string path = positionPath("Attachments/" + record["formId"].stringValue() + "/" + record["instanceId"].stringValue() + "/" + record["fileName"].stringValue());
            qx::FileSystem::createDirectories(qx::FileSystem::deletingLastPathComponent(path));
            EXPECT_TRUE(qx::FileSystem::writeAtomically(path, "contents of " + record["fileName"].stringValue()));
        }
        ASSERT_TRUE(qx::PropertyList::writeFile(positionPath("FinishPlist"), list));
    }

    template<typename Screen> std::shared_ptr<Screen> present(std::shared_ptr<Screen> screen)
    {
        m_root->presentViewController(screen, false);
        qx::RunLoop::main().runUntilIdle();
        m_window->layoutNow();
        qx::RunLoop::main().runUntilIdle();
        return screen;
    }

    void settle(double seconds = 0.5)
    {
        qx::RunLoop::main().advance(seconds);
        m_window->layoutNow();
    }

    // The row of a table at the index, laid out and on screen.
    std::shared_ptr<qx::TableViewCell> row(qx::TableView& table, long rowIndex, long section = 0)
    {
        m_window->layoutNow();
        return table.cellForRow(qx::IndexPath(rowIndex, section));
    }

    std::shared_ptr<qx::ViewController> m_root;
    std::vector<std::string> opened;
};
