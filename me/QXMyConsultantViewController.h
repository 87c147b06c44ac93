#pragma once

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>
#include <vector>

class QXMyConsultantModel;

// The consultants that the server assigned to the user, one card each, loaded once when the view
// loads. Without any consultant the screen says so and closes when the user confirms.
class QXMyConsultantViewController : public qx::ViewController {
public:
    static constexpr const char* reuseIdentifier = "myConsultantCell";
    static constexpr const char* noConsultantTitle = "还没有指定任何顾问";
    // The alert's title when the server refuses the list; its message is the server's.
    static constexpr const char* loadFailedTitle = "顾问信息获取失败";

    QXMyConsultantViewController();
    ~QXMyConsultantViewController() override;

    std::string className() const override { return "QXMyConsultantViewController"; }

    void viewDidLoad() override;
    void getMyConsultants();

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;

    const std::vector<std::shared_ptr<QXMyConsultantModel>>& consultants() const { return m_consultants; }

private:
    void consultantsArrived(const qx::Value& data);

    std::vector<std::shared_ptr<QXMyConsultantModel>> m_consultants;
};
