#pragma once

#include "net/QXRoleActionModel.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/gfx/Color.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx {
class Button;
class ImageView;
class Label;
class TapGestureRecognizer;
class TextField;
class View;
}
struct QXPopMenuItem;
class QXFormDataProcessor;
class QXFormFieldCellModel;
class QXReportDataRender;

// The portrait report screen: one report grid under the screen's bar, whose buttons and menu create
// objects of the linked template, open its drafts and batch delete, open the temporary folder,
// remember the current query and follow the report. Rows collected in the temporary folder fill a
// list field of the form being edited (when the screen was opened to pick rows for one) or a new
// form. Its opener sets the title and the fields below before showing it.
class QXReportDataViewController : public qx::ViewController, public qx::TextFieldDelegate {
public:
    static constexpr double moreButtonPulseDuration = 0.4;

    QXReportDataViewController();
    ~QXReportDataViewController() override;

    std::string className() const override { return "QXReportDataViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    const qx::Value& reportTplId() const { return m_reportTplId; }
    void setReportTplId(qx::Value value) { m_reportTplId = std::move(value); }
    bool enableCreateAndDelete() const { return m_enableCreateAndDelete; }
    void setEnableCreateAndDelete(bool value) { m_enableCreateAndDelete = value; }
    const qx::Value& objTplId() const { return m_objTplId; }
    void setObjTplId(qx::Value value) { m_objTplId = std::move(value); }
    const qx::Value& objTplName() const { return m_objTplName; }
    void setObjTplName(qx::Value value) { m_objTplName = std::move(value); }
    int64_t createObjType() const { return m_createObjType; }
    void setCreateObjType(int64_t value) { m_createObjType = value; }
    const std::shared_ptr<QXRoleActionModel>& objRoleActionModel() const { return m_objRoleActionModel; }
    void setObjRoleActionModel(std::shared_ptr<QXRoleActionModel> value) { m_objRoleActionModel = std::move(value); }
    const qx::Value& reportInstanceId() const { return m_reportInstanceId; }
    void setReportInstanceId(qx::Value value) { m_reportInstanceId = std::move(value); }
    const qx::Value& queryString() const { return m_queryString; }
    void setQueryString(qx::Value value) { m_queryString = std::move(value); }
    // Fill mode: the form being edited and its list field that picked rows fill.
    std::shared_ptr<QXFormDataProcessor> formDataProcessor() const { return m_formDataProcessor.lock(); }
    void setFormDataProcessor(std::weak_ptr<QXFormDataProcessor> processor) { m_formDataProcessor = std::move(processor); }
    std::shared_ptr<QXFormFieldCellModel> listFieldModel() const { return m_listFieldModel.lock(); }
    void setListFieldModel(std::weak_ptr<QXFormFieldCellModel> field) { m_listFieldModel = std::move(field); }

    std::shared_ptr<QXReportDataRender> dataRender();
    const std::vector<std::shared_ptr<QXPopMenuItem>>& menuItems() const { return m_menuItems; }
    std::shared_ptr<QXPopMenuItem> draftMenuItem();
    std::shared_ptr<QXPopMenuItem> tempFolderItem();
    std::shared_ptr<QXPopMenuItem> focusMenuItem();
    // 0 not followed, 1 followed: the focus entry's state.
    int focusMenuItemTag() const { return m_focusTag; }
    std::shared_ptr<qx::ImageView> guidePage() const { return m_guidePage; }
    std::shared_ptr<qx::View> inputWindow();
    std::shared_ptr<qx::Label> inputDeclareLabel();
    std::shared_ptr<qx::TextField> inputTextField();
    std::shared_ptr<qx::Button> moreButton() const { return m_moreButton; }
    std::shared_ptr<qx::Button> createButton() const { return m_createButton; }

    void moreAction(qx::Button&);
    void createNewObjData(qx::Button&);
    void showDraft();
    void deleteObjData();
    void showTempFolder();
    void saveFilter();
    void onFocusChange();
    void getDraftListNumForType(int64_t type);
    void tempFolderDataChange(const qx::Notification*);
    void tempFolderCleared();
    void dataFillToForm();
    void checkIsFocus();
    void reportSaveDone(const qx::Notification&);
    void beginInput();
    void endEdit();
    void guidePageTaped();

    bool textFieldShouldReturn(qx::TextField&) override;

private:
    // Follows or stops following the query that stands, by what the button shows now.
    void changeFollow();
    void createUI();
    void addCoverViewWithBackgroundColor(const qx::Color&);
    void setFocused(bool followed);
    // The saved query the report stands under, "" for none: what a follow names.
    std::string shownQuery();
    void showGuideIfNeeded();
    void openObjectList(bool forDelete);
    void observe(const char* name, std::function<void(QXReportDataViewController&, const qx::Notification&)>);

    qx::Value m_reportTplId;
    bool m_enableCreateAndDelete { false };
    qx::Value m_objTplId;
    qx::Value m_objTplName;
    int64_t m_createObjType { 0 };
    std::shared_ptr<QXRoleActionModel> m_objRoleActionModel;
    qx::Value m_reportInstanceId;
    qx::Value m_queryString;
    std::weak_ptr<QXFormDataProcessor> m_formDataProcessor;
    std::weak_ptr<QXFormFieldCellModel> m_listFieldModel;

    bool m_firstAppearance { true };
    int m_focusTag { 0 };
    // The query (shownQuery) whose follow state the focus entry shows, once the state is known. A
    // query run again from the history replaces the one the state was read for.
    std::optional<std::string> m_focusStateOf;
    std::shared_ptr<QXReportDataRender> m_dataRender;
    std::vector<std::shared_ptr<QXPopMenuItem>> m_menuItems;
    std::shared_ptr<QXPopMenuItem> m_draftMenuItem;
    std::shared_ptr<QXPopMenuItem> m_tempFolderItem;
    std::shared_ptr<QXPopMenuItem> m_focusMenuItem;
    std::shared_ptr<qx::Button> m_moreButton;
    std::shared_ptr<qx::Button> m_createButton;
    std::shared_ptr<qx::ImageView> m_guidePage;
    std::shared_ptr<qx::View> m_inputWindow;
    std::shared_ptr<qx::Label> m_inputDeclareLabel;
    std::shared_ptr<qx::TextField> m_inputTextField;
    std::shared_ptr<qx::View> m_coverView;
    std::shared_ptr<qx::TapGestureRecognizer> m_tap;
    std::vector<qx::Subscription> m_observers;
    bool m_observesTempFolder { false };
    // Fills a form created from the temporary folder once its defaults are in.
    qx::Subscription m_fillSubscription;
};
