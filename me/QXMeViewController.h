#pragma once

#include "platform/base/NotificationCenter.h"
#include "platform/media/ZBarReaderDelegate.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>
#include <vector>

class QXAttachmentsModel;
class QXMeListDataModel;
class QXPortraitHeaderView;
class QXStretchyHeader;
namespace qx {
class Button;
class TableView;
}

// The personal page, root of the fourth tab: a picture header with the user's portrait, name and
// gender and the button "编辑资料", and below it the entries for the current position (which
// switches positions when the user holds several), the consultants, attendance, the code reader
// and the settings. Everything it shows comes from the session user, except the portrait, which it
// asks the server for at load and whenever the portrait changes.
class QXMeViewController : public qx::ViewController, public qx::ZBarReaderDelegate {
public:
    static constexpr const char* attendanceChannel = "\"我\"频道";

    QXMeViewController();
    ~QXMeViewController() override;

    std::string className() const override { return "QXMeViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void initData();
    void createUI();
    void getUserPortraitImage();
    void userPortraitImageTap();
    void editUserMessage();
    // The entries' operations.
    void changePosition();
    void showMyConsultant();
    void registerAttendance();
    void openScan();
    void showSettingCenter();

    // What a read code does: a web page for an http or https address, an alert with the text for
    // anything else (a script, a local file or any other scheme never opens as a page).
    void showScanResult(const std::string& text);
    static bool isWebAddress(const std::string& text);

    const std::vector<std::shared_ptr<QXMeListDataModel>>& rows() const { return m_rows; }
    const std::shared_ptr<qx::TableView>& customTableView() const { return m_customTableView; }
    const std::shared_ptr<QXPortraitHeaderView>& headerView() const { return m_headerView; }
    const std::shared_ptr<qx::Button>& editUserMessageButton() const { return m_editUserMessageButton; }
    const std::shared_ptr<QXStretchyHeader>& header() const { return m_header; }
    const std::shared_ptr<QXAttachmentsModel>& userPortraitImageAttachment() const { return m_userPortraitImageAttachment; }

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;
    void scrollViewDidScroll(qx::ScrollView&) override;

    void imagePickerControllerDidFinishPickingMediaWithInfo(qx::ViewController& reader, const qx::ZBarReaderInfo&) override;
    void imagePickerControllerDidCancel(qx::ViewController& reader) override;

private:
    std::string positionRowTitle() const;
    bool holdsSeveralPositions() const;
    void showDefaultPortrait();
    void push(std::shared_ptr<qx::ViewController>);

    std::vector<std::shared_ptr<QXMeListDataModel>> m_rows;
    std::shared_ptr<qx::TableView> m_customTableView;
    std::shared_ptr<QXPortraitHeaderView> m_headerView;
    std::shared_ptr<qx::Button> m_editUserMessageButton;
    std::shared_ptr<QXStretchyHeader> m_header;
    std::shared_ptr<QXAttachmentsModel> m_userPortraitImageAttachment;
    qx::Subscription m_portraitObserver;
};
