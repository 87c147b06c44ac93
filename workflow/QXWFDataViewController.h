#pragma once

#include "foundation/QXHeadScrollViewDataSource.h"
#include "foundation/QXHeadScrollViewDelegate.h"
#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"
#include "workflow/QXWFListCellModel.h"
#include "workflow/WorkflowActionCode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qx {
class Button;
class ImageView;
class View;
}
class QXHeadScrollView;
class QXRoleActionModel;
class QXViewLifecycle;
class QXWFDataProcessor;
struct QXPopMenuItem;

// The screen of one workflow instance, or of a new instance being started: one tab per data
// object, then the approval history and the flow chart; a pop-up menu of the actions that the
// status and the user's rights allow; the quick approve and reject window for the task holder past
// the start node; the comment entry; a warning before unsaved changes are left; and a first-use
// guide. Saving happens here; every other action goes through the action sheet it pushes.
//
// Its opener sets the title, `wfTplId`, for an existing instance `wfInstanceId` and `wfListModel`,
// optionally a processor, then pushes it or presents it inside a navigation controller.
//
// The list item decides what the screen offers. When an action's outcome was unknown and the
// instance, read again, no longer stands as the item said (another node, another status, no longer
// the user's task), the screen takes the item read again and builds itself anew from the instance
// loaded again: the menu, the quick approval window, the tabs with the rights of where the instance
// now stands, and the history.
class QXWFDataViewController : public qx::ViewController,
                               public QXHeadScrollViewDataSource,
                               public QXHeadScrollViewDelegate {
public:
    static constexpr double animationDuration = 0.4;

    QXWFDataViewController();
    ~QXWFDataViewController() override;

    std::string className() const override { return "QXWFDataViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    const qx::Value& wfTplId() const { return m_wfTplId; }
    void setWfTplId(qx::Value value) { m_wfTplId = std::move(value); }
    const qx::Value& wfInstanceId() const { return m_wfInstanceId; }
    void setWfInstanceId(qx::Value value) { m_wfInstanceId = std::move(value); }
    const std::shared_ptr<QXWFListCellModel>& wfListModel() const { return m_wfListModel; }
    void setWfListModel(std::shared_ptr<QXWFListCellModel> value) { m_wfListModel = std::move(value); }
    // The list's processor when opened from an instance list; otherwise the screen makes its own.
    std::shared_ptr<QXWFDataProcessor> dataProcessor();
    void setDataProcessor(std::shared_ptr<QXWFDataProcessor> value) { m_dataProcessor = std::move(value); }
    // Template rights; none of the openers sets them.
    void setRoleActionModel(std::weak_ptr<QXRoleActionModel> value) { m_roleActionModel = std::move(value); }

    bool isValid() const { return m_isValid; }
    bool isModify() const;
    bool haveRemind() const { return m_haveRemind; }
    const std::vector<std::shared_ptr<QXPopMenuItem>>& menuItems() const { return m_menuItems; }

    void createUI();
    void addActionButtons();
    void backAction(qx::Button&);
    void moreAction(qx::Button&);
    void addFocus();
    void removeFocus();
    void saveWFData(WorkflowActionCode);
    void updateWFStatus(WorkflowActionCode);
    void openWFActionViewControllerWithActionType(WorkflowActionCode);
    // Takes the instance as a reading found it: where it stands otherwise than the list item said,
    // the screen loads the instance again and builds itself anew.
    void showStanding(const std::shared_ptr<QXWFListCellModel>&);
    void guidePageTaped();
    void doComment(qx::Button&);

    std::shared_ptr<QXHeadScrollView> headScrollView();
    std::shared_ptr<qx::ImageView> importMark();
    std::shared_ptr<qx::ImageView> urgentMark();
    std::shared_ptr<QXPopMenuItem> focusItem();
    std::shared_ptr<qx::View> quickExamineWindow();
    std::shared_ptr<qx::Button> approveButton();
    std::shared_ptr<qx::Button> rejectButton();
    std::shared_ptr<qx::Button> commentEntranceButton();
    std::shared_ptr<qx::ImageView> guidePage() const { return m_guidePage; }

    int64_t numberOfTabsForHeadScrollView(QXHeadScrollView&) override;
    std::shared_ptr<qx::View> headScrollViewHeadCellViewForHeadAtIndex(QXHeadScrollView&, int64_t index) override;
    std::shared_ptr<qx::View> headScrollViewContentCellViewForContentAtIndex(QXHeadScrollView&, int64_t index) override;
    std::optional<double> headHeightForHeadScrollView(QXHeadScrollView&) override { return 40; }
    std::optional<double> headScrollViewWidthForHeadCellAtIndex(QXHeadScrollView&, int64_t) override { return 40; }
    void headScrollView(QXHeadScrollView&, int64_t didSeletTabAtIndex) override;

private:
    void addMenuItem(const std::string& title, const std::string& image, WorkflowActionCode);
    void setFocused(bool focused);
    void showGuideIfNeeded();
    void closeScreen(qx::Button&);
    // Takes away what createUI built, so that it can build the screen again.
    void removeBuiltUI();
    // Pops the screen, or dismisses its stack where it is the stack's root.
    void close();

    std::shared_ptr<qx::ImageView> m_guidePage;
    // Whether the first-use guide waits for the screen to appear.
    bool m_guidePending { false };
    std::shared_ptr<QXHeadScrollView> m_headScrollView;
    std::shared_ptr<qx::ImageView> m_importMark;
    std::shared_ptr<qx::ImageView> m_urgentMark;
    std::shared_ptr<QXPopMenuItem> m_focusItem;
    std::shared_ptr<QXViewLifecycle> m_currentInstanceView;
    std::vector<std::shared_ptr<qx::View>> m_contentCells;
    std::shared_ptr<qx::View> m_quickExamineWindow;
    std::shared_ptr<qx::Button> m_approveButton;
    std::shared_ptr<qx::Button> m_rejectButton;
    std::shared_ptr<qx::Button> m_commentEntranceButton;
    std::shared_ptr<qx::Button> m_moreButton;
    std::weak_ptr<QXRoleActionModel> m_roleActionModel;
    std::vector<std::shared_ptr<QXPopMenuItem>> m_menuItems;
    bool m_isValid { false };
    bool m_haveRemind { false };
    bool m_uiCreated { false };
    std::shared_ptr<QXWFDataProcessor> m_dataProcessor;
    std::shared_ptr<QXWFListCellModel> m_wfListModel;
    qx::Value m_wfTplId;
    qx::Value m_wfInstanceId;
};
