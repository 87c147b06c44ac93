#pragma once

#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ActionSheetDelegate.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>
#include <vector>

class QXAttachmentsModel;
class QXPortraitHeaderView;
class QXStretchyHeader;
class QXUserMessageModel;
namespace qx {
class Button;
class TableView;
}

// The information page of one user of the tenant, by user id: portrait, name with gender, position,
// mobile number and e-mail address. Read-only, it offers to call, text or mail the user, each
// confirmed first; editable (the logged-on user's own page from the personal tab), it changes the
// portrait, the mobile number and the password. It works pushed on a stack or presented alone.
class QXUserInfoViewController : public qx::ViewController, public qx::ActionSheetDelegate {
public:
    QXUserInfoViewController();
    ~QXUserInfoViewController() override;

    std::string className() const override { return "QXUserInfoViewController"; }

    // The address that calling ("tel"), texting ("sms") or mailing ("mailto") opens, escaped by
    // QXContactLinks so that it stays one address of that scheme. None for an empty value.
    static std::optional<std::string> contactAddress(const std::string& scheme, const std::string& value);
    // The confirmation texts of the three ways to reach a user.
    static std::string callTitle(const std::string& value);
    static std::string textTitle(const std::string& value);
    static std::string mailTitle(const std::string& value);

    void viewDidLoad() override;

    void createUI();
    void getUserBaseInfo();
    void initUserMessageWithData(const qx::Value& data);
    void backAction();
    void userPortraitImageTap();
    void openCamera();
    void openAlbum();
    // The picked picture, cut to a centred square, goes to the server as the new portrait.
    void uploadPortrait(const qx::Image&);
    // The text editor's result for the mobile row.
    void changeMobile(const std::string& text);

    const qx::Value& userId() const { return m_userId; }
    void setUserId(qx::Value value) { m_userId = std::move(value); }
    bool isForEditing() const { return m_isForEditing; }
    void setIsForEditing(bool value) { m_isForEditing = value; }
    const std::shared_ptr<QXAttachmentsModel>& userPortraitImageAttachment() const { return m_userPortraitImageAttachment; }
    const std::vector<std::shared_ptr<QXUserMessageModel>>& rows() const { return m_rows; }
    const std::shared_ptr<qx::TableView>& customTableView() const { return m_customTableView; }
    const std::shared_ptr<QXPortraitHeaderView>& headerView() const { return m_headerView; }
    const std::shared_ptr<qx::Button>& backButton() const { return m_backButton; }

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;
    void scrollViewDidScroll(qx::ScrollView&) override;
    void actionSheetClickedButtonAtIndex(qx::ActionSheet&, long buttonIndex) override;

private:
    void confirmAndOpen(const std::string& title, const char* scheme, const std::string& value);
    void permissionRefused(const char* title, const char* message);
    void closePicker();
    std::shared_ptr<QXUserMessageModel> rowOfType(int type) const;

    qx::Value m_userId;
    bool m_isForEditing { false };
    std::shared_ptr<QXAttachmentsModel> m_userPortraitImageAttachment;
    std::vector<std::shared_ptr<QXUserMessageModel>> m_rows;
    std::shared_ptr<qx::Button> m_backButton;
    std::shared_ptr<qx::TableView> m_customTableView;
    std::shared_ptr<QXPortraitHeaderView> m_headerView;
    std::shared_ptr<QXStretchyHeader> m_header;
    std::shared_ptr<qx::ViewController> m_picker;
};
