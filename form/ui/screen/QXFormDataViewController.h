#pragma once

#include "form/ui/QXFormListCellModel.h"
#include "platform/base/Value.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QXFormDataProcessor;
class QXFormDataRender;
class QXRoleActionModel;

// The screen of one form instance: its field groups in the form table, and a pop-up menu behind the
// "more" button that saves the instance as a draft, submits it, reloads it, fills it from another
// submitted instance and follows or unfollows it. The model work belongs to the processor; the
// screen decides the rights the processor applies, builds the menu, asks the confirmations and
// reports outcomes. Its opener sets the title and the properties before showing it.
class QXFormDataViewController : public qx::ViewController {
public:
    QXFormDataViewController();
    ~QXFormDataViewController() override;

    std::string className() const override { return "QXFormDataViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    const qx::Value& formTplId() const { return m_formTplId; }
    void setFormTplId(qx::Value value) { m_formTplId = std::move(value); }
    const qx::Value& formInstanceId() const { return m_formInstanceId; }
    void setFormInstanceId(qx::Value value) { m_formInstanceId = std::move(value); }
    const std::shared_ptr<QXFormListCellModel>& formListModel() const { return m_formListModel; }
    void setFormListModel(std::shared_ptr<QXFormListCellModel> value) { m_formListModel = std::move(value); }
    const std::shared_ptr<QXRoleActionModel>& roleActionModel() const { return m_roleActionModel; }
    void setRoleActionModel(std::shared_ptr<QXRoleActionModel> value) { m_roleActionModel = std::move(value); }
    std::shared_ptr<QXFormDataProcessor> dataProcessor();
    void setDataProcessor(std::shared_ptr<QXFormDataProcessor> processor) { m_dataProcessor = std::move(processor); }
    std::shared_ptr<QXFormDataRender> dataRender();
    bool formU() const { return m_formU; }
    void setFormU(bool value) { m_formU = value; }

    // The menu as it stands, by title.
    std::vector<std::string> menuTitles() const;
    const std::vector<qx::PopupMenuItem>& menuItems() const { return m_menuItems; }
    bool isLoading() const { return m_loading; }
    // Whether a save or submit is on its way; 返回 then waits for its end instead of asking
    // whether to drop the edits.
    bool isSaving() const { return m_saving; }

    // Menu actions.
    void fillFromOtherForm();
    void saveFormButtonClicked();
    void submitFormButtonClicked();
    void refreshFormData();
    void addFocus();
    void removeFocus();
    void backAction();
    void moreAction();

    // Internal steps.
    void loadFormData();
    void createUI();
    void openFormListAndChooseInstance();
    // Fills the form with an instance's values, then redraws it and shows a failure (or, when asked,
    // the success).
    void fillWithInstance(const qx::Value& instanceId, bool announceSuccess);

private:
    enum class Item { copy, save, submit, reload, focus };
    qx::PopupMenuItem makeItem(Item);
    qx::PopupMenuItem& focusItem();
    qx::PopupMenuItem& saveItem();
    void setFocusItemFollowed(bool followed);
    void replaceItem(const std::string& oldTitle, const qx::PopupMenuItem&);
    bool hasItem(const std::string& title) const;
    void removeItem(const std::string& title);
    bool rowIsValid() const;
    bool rowIsBlock() const;
    bool hasInstanceId() const;
    void close();
    void saveWithStatus(bool submit);

    qx::Value m_formTplId;
    qx::Value m_formInstanceId;
    std::shared_ptr<QXFormListCellModel> m_formListModel;
    std::shared_ptr<QXRoleActionModel> m_roleActionModel;
    std::shared_ptr<QXFormDataProcessor> m_dataProcessor;
    std::shared_ptr<QXFormDataRender> m_dataRender;
    bool m_formU { true };
    bool m_loading { false };
    bool m_saving { false };
    bool m_savingSubmit { false };
    // Set by 返回 during a save: the screen closes once the save has succeeded.
    bool m_closeWhenSaved { false };
    std::vector<qx::PopupMenuItem> m_menuItems;
    std::optional<qx::PopupMenuItem> m_focusItem;
    std::optional<qx::PopupMenuItem> m_saveItem;
};
