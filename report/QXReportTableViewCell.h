#pragma once

#include "platform/base/Value.h"
#include "platform/ui/TableViewCell.h"
#include "report/QXReportCellContentView.h"

#include <memory>
#include <string>

namespace qx {
class Button;
class ViewController;
}
class QXReportLineModel;
class QXReportTableViewCell;

// Hears the compare and temporary-folder buttons of a report row. Both are optional.
class QXReportTableViewCellDelegate {
public:
    virtual ~QXReportTableViewCellDelegate() = default;
    // The user pinned or released the row; sent once the content has folded away.
    virtual void portraitReportCellFrozenChange(QXReportTableViewCell&, const std::shared_ptr<QXReportLineModel>&) { }
    // The user tapped the row's temporary-folder button.
    virtual void portraitReportCellPickedReportData(QXReportTableViewCell&, const std::shared_ptr<QXReportLineModel>&) { }
};

// One report row in the portrait report list and the temporary folder: the row's content on top
// and, under it, a 40-point bar with the compare button and, for rows that can be picked, the
// temporary-folder button. Taps on the content open what they point at: a linked value its form,
// workflow or report, the picture the image browser, the rest of the row the row's own record.
class QXReportTableViewCell : public qx::TableViewCell, public QXreportCellContentViewDelegate {
public:
    static constexpr double actionBarHeight = 40;
    static constexpr double foldDuration = 0.4;

    explicit QXReportTableViewCell(qx::TableViewCellStyle = qx::TableViewCellStyle::Subtitle, std::string reuseIdentifier = {});
    ~QXReportTableViewCell() override;

    std::string className() const override { return "QXReportTableViewCell"; }

    // Shows a row; everything but the pick button, which stays once added, comes from the row.
    void refreshUIWithModel(const std::shared_ptr<QXReportLineModel>&);
    void setPickDataButtonName();
    void layoutActionButtons();

    bool enableDataPicker() const { return m_enableDataPicker; }
    void setEnableDataPicker(bool value) { m_enableDataPicker = value; }
    std::shared_ptr<QXReportTableViewCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<QXReportTableViewCellDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<QXReportLineModel> reportLineModel() const { return m_reportLineModel.lock(); }

    std::shared_ptr<QXReportCellContentView> reportContentView();
    std::shared_ptr<qx::View> actionContentView();
    std::shared_ptr<qx::Button> freezeButton();
    std::shared_ptr<qx::Button> pickDataButton();

    // The names of the pictures the two buttons show.
    const std::string& freezeImageName() const { return m_freezeImageName; }
    const std::string& pickImageName() const { return m_pickImageName; }

    void onFrozenChange(qx::Button&);
    void onPickDataButtonClicked(qx::Button&);

    void contentViewDidSelectedLineAtIndex(QXReportCellContentView&, int64_t index) override;
    void contentViewClickedHeadImage(QXReportCellContentView&) override;
    void contentViewTouchUpInside(QXReportCellContentView&) override;

    // Opens what a data link target names, from the screen: 1 a form instance, 2 a workflow
    // instance, 3 another report; any other target opens nothing. Answers whether it opened.
    static bool openLinkTarget(qx::ViewController& from, const qx::Value& target);
    // Opens a row's own record: a form instance for "objType" 1, else a workflow instance.
    static bool openDefaultDataObject(qx::ViewController& from, const qx::Value& object);

private:
    std::shared_ptr<qx::ViewController> presentingScreen() const;
    void buildOnce();

    bool m_enableDataPicker { true };
    bool m_built { false };
    std::weak_ptr<QXReportTableViewCellDelegate> m_delegate;
    std::weak_ptr<QXReportLineModel> m_reportLineModel;
    std::shared_ptr<QXReportCellContentView> m_reportContentView;
    std::shared_ptr<qx::View> m_actionContentView;
    std::shared_ptr<qx::Button> m_freezeButton;
    std::shared_ptr<qx::Button> m_pickDataButton;
    std::string m_freezeImageName;
    std::string m_pickImageName;
};
