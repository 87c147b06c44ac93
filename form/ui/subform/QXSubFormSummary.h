#pragma once

#include "platform/gfx/Image.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <vector>

class QXFormFieldCellModel;
class QXSummaryModel;
namespace qx {
class Label;
class TableView;
class View;
}

// The summaries of one list field over a blurred picture of the screen it covers: a card with a
// title bar and one row per summary column, sprung open from its centre when the overlay is shown
// and slid away when the user touches the overlay. The results are those of the moment the overlay
// appeared; it edits nothing.
class QXSubFormSummary : public qx::ViewController {
public:
    static constexpr const char* reuseIdentifier = "reuseSubFormCountCell";
    static constexpr double titleHeight = 50;

    QXSubFormSummary();

    std::string className() const override { return "QXSubFormSummary"; }

    std::shared_ptr<QXFormFieldCellModel> listFieldModel() const { return m_listFieldModel.lock(); }
    void setListFieldModel(const std::shared_ptr<QXFormFieldCellModel>& field) { m_listFieldModel = field; }
    const qx::Image& backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(qx::Image image) { m_backgroundImage = std::move(image); }
    const std::shared_ptr<qx::View>& contentView() const { return m_contentView; }
    const std::shared_ptr<qx::TableView>& resultTableView() const { return m_tableView; }
    const std::shared_ptr<qx::Label>& titleLabel() const { return m_titleLabel; }
    const std::vector<std::shared_ptr<QXSummaryModel>>& rows() const { return m_rows; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void touchesEnded(const qx::TouchList&) override;

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;

private:
    std::weak_ptr<QXFormFieldCellModel> m_listFieldModel;
    qx::Image m_backgroundImage;
    std::shared_ptr<qx::View> m_contentView;
    std::shared_ptr<qx::TableView> m_tableView;
    std::shared_ptr<qx::Label> m_titleLabel;
    std::vector<std::shared_ptr<QXSummaryModel>> m_rows;
    bool m_closing { false };
};
