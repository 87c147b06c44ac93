#pragma once

// The comment screen in a window, over the development server's comment engine, on the virtual
// clock: the thread of the demonstration workflow instance (or the empty one) opened as the
// workflow instance screen opens it.

#include "comment/QXCommentViewController.h"
#include "comment/QXCommentVoicePlayer.h"
#include "comment/QXCommentVoiceRecorder.h"
#include "foundation/QXDevicePermissions.h"
#include "foundation/QXProgressHUD.h"
#include "platform/media/PcmStream.h"
#include "platform/media/ProximitySensor.h"
#include "platform/services/URLOpener.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "tests/comment/CommentTestSupport.h"

class CommentScreenTest : public CommentThreadTest {
protected:
    void SetUp() override
    {
        CommentThreadTest::SetUp();
        qx::Screen::mainScreen().setSize({ 320, 568 });
        qx::Animator::shared().reset();
        QXDevicePermissions::shared().reset();
        qx::URLOpener::shared().reset();
        qx::ProximitySensor::shared().reset();
        qx::AudioDevices::reset();
        window = std::make_shared<qx::Window>();
        window->makeKeyAndVisible();
        root = std::make_shared<qx::ViewController>();
        window->setRootViewController(root);
        QXProgressHUD::setCurrentViewControllerSource([this]() -> std::shared_ptr<qx::ViewController> {
            if (screen && screen->presentedViewController())
                return screen->presentedViewController();
            if (screen)
                return screen;
            return root;
        });
    }

    void TearDown() override
    {
        QXProgressHUD::setCurrentViewControllerSource(nullptr);
        screen.reset();
        root.reset();
        window.reset();
        qx::AudioDevices::reset();
        qx::Animator::shared().reset();
        qx::Screen::mainScreen().setSize({ 320, 568 });
        CommentThreadTest::TearDown();
    }

    // Opens a thread's screen and waits until its views are there and the first poll has answered.
    std::shared_ptr<QXCommentViewController> open(const char* tplId = devserver::DevServer::commentThreadTplId,
        const char* instanceId = devserver::DevServer::commentThreadInstanceId)
    {
        screen = std::make_shared<QXCommentViewController>();
        screen->setTitle("沟通");
        screen->setObjTplId(tplId);
        screen->setObjInstanceId(instanceId);
        screen->setManagedObjectContext(context());
        root->presentViewController(screen, false);
        screen->loadViewIfNeeded();
        EXPECT_TRUE(waitFor([&] { return screen->chatListTableView() != nullptr; })) << "the screen's views never came";
        settle();
        // The first poll runs on the first idle step and ends with "updateCommentStatus".
        for (int i = 0; i < 20 && sent("updateCommentStatus") == 0; ++i)
            step(1);
        EXPECT_GT(sent("updateCommentStatus"), 0u);
        settle();
        finishAnimations();
        server.clearRequests();
        return screen;
    }

    // Lets the frames' animations end.
    void finishAnimations(double seconds = 0.5)
    {
        qx::RunLoop::main().advance(seconds);
        qx::RunLoop::main().runUntilIdle();
    }

    void showKeyboard(double height = 216)
    {
        qx::Keyboard::shared().setHeight(height);
        qx::Keyboard::shared().requestShow();
        finishAnimations();
    }

    std::shared_ptr<qx::Window> window;
    std::shared_ptr<qx::ViewController> root;
    std::shared_ptr<QXCommentViewController> screen;
};
