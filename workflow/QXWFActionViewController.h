#pragma once

#include "foundation/QXHeadScrollViewDataSource.h"
#include "foundation/QXHeadScrollViewDelegate.h"
#include "platform/base/Subscription.h"
#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ViewController.h"
#include "workflow/QXTreeTableViewCell.h"
#include "workflow/WorkflowActionCode.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QXOutcome;

namespace qx {
class Button;
class ImageView;
class Label;
class TableView;
class TextView;
class View;
}
class QXBaseModel;
class QXFormFieldCellModel;
class QXSubFormCellModel;
class QXHeadScrollView;
class QXWFDataProcessor;
class QXServerAlertHold;
class QXWFListCellModel;

// Carries out one workflow action over the instance screen: a dimmed picture of that screen with a
// card that drops in from above and walks through the steps the action needs (the next actors on
// the roles and positions trees, the memo, or the priority of a submission), then hands the action
// to the instance's processor. A success closes the sheet and the instance screen; a failure or a
// cancel comes back to the instance screen.
//
// The instance screen pushes it, without animation, with the action code, its processor, its list
// item and a picture of itself. The code may also be given as its decimal text; a text that names
// no code gives a sheet without a card, which a tap closes.
//
// Where the processor read the instance again (the action's answer was lost, or it was refused while
// an earlier action's outcome was unknown), the instance screen is handed the instance as it now
// stands; where that reading found the user's own step taken, the sheet says so ("备案已执行") in
// place of a failure and goes back to the instance screen at once.
class QXWFActionViewController : public qx::ViewController,
                                 public QXHeadScrollViewDataSource,
                                 public QXHeadScrollViewDelegate,
                                 public QXTreeTableViewCellDelegate {
public:
    // What the Done button finishes (its tag).
    enum DoneTag : int64_t {
        DonePriority = 0,
        DoneMemo = 1,
        DoneSplit = 2,
        DoneActors = 3,
    };
    static constexpr double failureCloseDelay = 4.0;
    static constexpr const char* reuseIdentifier = "reuseTreeCell";
    static constexpr const char* splitReuseIdentifier = "reuseSplitCell";
    // The tag of the split table; the two trees are tagged with their tree type (0 and 1).
    static constexpr int64_t splitTableTag = 2;
    static constexpr double splitHeaderHeight = 25;

    QXWFActionViewController();
    ~QXWFActionViewController() override;

    std::string className() const override { return "QXWFActionViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // The code as the caller gave it, as decimal text.
    const std::string& actionType() const { return m_actionType; }
    void setActionType(std::string);
    void setActionType(WorkflowActionCode code) { setActionType(workflowActionCodeText(code)); }
    // The code the text names; none for a text that names no code.
    std::optional<WorkflowActionCode> actionCode() const { return m_actionCode; }
    std::shared_ptr<QXWFDataProcessor> dataProcessor() const { return m_dataProcessor.lock(); }
    void setDataProcessor(std::weak_ptr<QXWFDataProcessor> value) { m_dataProcessor = std::move(value); }
    std::shared_ptr<QXWFListCellModel> listModel() const { return m_listModel.lock(); }
    void setListModel(std::weak_ptr<QXWFListCellModel> value) { m_listModel = std::move(value); }
    const qx::Image& backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(qx::Image value) { m_backgroundImage = std::move(value); }
    // Hears the instance as a reading after an unknown outcome found it standing.
    using InstanceReadBlock = std::function<void(const std::shared_ptr<QXWFListCellModel>&)>;
    void setInstanceReadAgainBlock(InstanceReadBlock block) { m_instanceReadAgain = std::move(block); }

    // The code the sheet sends once its steps are done (a split approval sends an approval).
    std::optional<WorkflowActionCode> actionResult() const { return m_actionResult; }
    bool actionStart() const { return m_actionStart; }
    // The display name of an action code; empty for a code without a card of its own (Save).
    std::string actionName(WorkflowActionCode) const;

    void addSubviews();
    void addSubmitSubviews();
    void addMemoSubviews();
    void addInvitSubviews();
    void showContentViewToFrame(const qx::Rect&);
    void actionDone(qx::Button&);
    void actionCancel();
    void statusChange(qx::Button&);
    void popActionViewController();
    // The `actorList` text of the picked actors, or none when no choice is asked for.
    std::optional<std::string> getNextActors() const;
    // The split step: the lines of the main form's list fields that the list item names, to pick.
    void addSplitSubViews();
    // The `splitFormData` text of the picked lines.
    std::string getSplitData() const;
    std::shared_ptr<qx::TableView> splitTableView();
    // List field id -> the ids of its picked lines, in pick order.
    const qx::Value& selectedSplitData() const { return m_selectedSplitData; }
    // A tap on the sheet outside the card (while no step is being finished) cancels.
    void tapAt(const qx::Point& pointInView);

    std::shared_ptr<qx::View> contentView();
    std::shared_ptr<qx::Button> cancelButton();
    std::shared_ptr<qx::Label> titleLabel();
    std::shared_ptr<qx::Button> actionButton();
    std::shared_ptr<qx::TextView> memoTextView();
    std::shared_ptr<qx::Button> importantButton();
    std::shared_ptr<qx::Button> urgentButton();
    std::shared_ptr<QXHeadScrollView> inviteHeadScrollView();
    std::shared_ptr<qx::TableView> treeViewOfType(QXTreeType);
    const std::vector<std::shared_ptr<QXBaseModel>>& rolesDataSource() const { return m_rolesDataSource; }
    const std::vector<std::shared_ptr<QXBaseModel>>& positionDataSource() const { return m_positionDataSource; }
    QXTreeType treeType() const { return m_treeType; }

    // Head strip of the next-actor step.
    int64_t numberOfTabsForHeadScrollView(QXHeadScrollView&) override { return 2; }
    std::shared_ptr<qx::View> headScrollViewHeadCellViewForHeadAtIndex(QXHeadScrollView&, int64_t index) override;
    std::shared_ptr<qx::View> headScrollViewContentCellViewForContentAtIndex(QXHeadScrollView&, int64_t index) override;
    std::optional<double> headHeightForHeadScrollView(QXHeadScrollView&) override { return 40; }
    std::optional<double> headScrollViewWidthForHeadCellAtIndex(QXHeadScrollView&, int64_t) override;
    void headScrollView(QXHeadScrollView&, int64_t didSeletTabAtIndex) override;

    // The two trees and the split table.
    long numberOfSectionsInTableView(qx::TableView&) override;
    std::optional<double> tableViewHeightForHeaderInSection(qx::TableView&, long section) override;
    std::shared_ptr<qx::View> tableViewViewForHeaderInSection(qx::TableView&, long section) override;
    void tableViewDidDeselectRow(qx::TableView&, const qx::IndexPath&) override;
    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;
    bool tableViewCanEditRow(qx::TableView&, const qx::IndexPath&) override { return false; }

    void didSelectCell(QXTreeTableViewCell&, const std::shared_ptr<QXBaseModel>&) override;
    void didDeselectCell(QXTreeTableViewCell&, const std::shared_ptr<QXBaseModel>&) override;

private:
    bool choosesNextActors() const;
    bool forcesNextActors() const;
    double memoHeight() const;
    void finished(const QXOutcome&, std::optional<WorkflowActionCode> ownStepTaken, const std::shared_ptr<QXWFListCellModel>& standing,
        const std::string& failureTitle);
    void closeCard(std::function<void()> then);
    void onKeyboardShow(const qx::Value& userInfo);
    void onKeyboardHide();
    std::vector<std::shared_ptr<QXBaseModel>>& rowsOfTree(QXTreeType);
    bool isSplitAction() const { return m_actionCode == WorkflowActionCode::SplitApproval; }
    // The list field of a section of the split table and one of its lines; either may be missing.
    std::shared_ptr<QXFormFieldCellModel> splitFieldOfSection(long section) const;
    std::shared_ptr<QXSubFormCellModel> splitLineAt(const qx::IndexPath&) const;

    std::string m_actionType;
    std::optional<WorkflowActionCode> m_actionCode;
    std::weak_ptr<QXWFDataProcessor> m_dataProcessor;
    std::weak_ptr<QXWFListCellModel> m_listModel;
    qx::Image m_backgroundImage;
    InstanceReadBlock m_instanceReadAgain;
    // Holds the sender's alerts while an action is on its way (finished() decides what is told).
    std::unique_ptr<QXServerAlertHold> m_alertHold;
    std::optional<WorkflowActionCode> m_actionResult;
    bool m_actionStart { false };
    // Done or cancel has sent the card away: the keyboard going down with it leaves the card alone.
    bool m_cardLeaving { false };
    bool m_appeared { false };
    std::optional<qx::Value> m_selectedActors;
    std::vector<std::shared_ptr<QXBaseModel>> m_rolesDataSource;
    std::vector<std::shared_ptr<QXBaseModel>> m_positionDataSource;
    std::vector<std::shared_ptr<QXBaseModel>> m_visibleRoles;
    std::vector<std::shared_ptr<QXBaseModel>> m_visiblePositions;
    QXTreeType m_treeType { QXTreeType::Roles };
    std::shared_ptr<qx::ImageView> m_backgroundView;
    std::shared_ptr<qx::View> m_contentView;
    std::shared_ptr<qx::Button> m_cancelButton;
    std::shared_ptr<qx::Label> m_titleLabel;
    std::shared_ptr<qx::Button> m_actionButton;
    std::shared_ptr<qx::TextView> m_memoTextView;
    std::shared_ptr<qx::Button> m_importantButton;
    std::shared_ptr<qx::Button> m_urgentButton;
    std::shared_ptr<QXHeadScrollView> m_inviteHeadScrollView;
    std::shared_ptr<qx::TableView> m_rolesTreeView;
    std::shared_ptr<qx::TableView> m_positionsTreeView;
    std::shared_ptr<qx::View> m_body;
    std::shared_ptr<qx::TableView> m_splitTableView;
    qx::Value m_selectedSplitData;
    std::map<std::string, std::shared_ptr<qx::Label>> m_reuseHeadViewDic;
    std::vector<qx::Subscription> m_observers;
};
