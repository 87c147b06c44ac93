#include "me/QXMyConsultantViewController.h"

#include "foundation/QXAlertView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/ViewControllerNewProperties.h"
#include "me/QXMyConsultantModel.h"
#include "me/QXMyConsultantTableViewCell.h"
#include "net/QXFailureAlert.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

using namespace qx;

QXMyConsultantViewController::QXMyConsultantViewController() = default;
QXMyConsultantViewController::~QXMyConsultantViewController() = default;

void QXMyConsultantViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    auto bar = ownBarWithTable(*this);
    if (bar)
        bar->showProgress();
    if (auto table = tableView(*this)) {
        table->setSeparatorStyle(TableViewCellSeparatorStyle::None);
        table->setTableFooterView(nullptr);
        table->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1));
    }
    view()->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1));
    getMyConsultants();
}

void QXMyConsultantViewController::getMyConsultants()
{
    // A failure leaves the list empty and ends the progress bar; a refusal is this screen's to show,
    // a lost connection or an unreadable answer the sender's.
    QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::sessionDataEndpoint(), Value::dictionary({ { "action", "getMyConsultants" } }),
        qx::weakLambda(this, [](QXMyConsultantViewController& self, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            if (outcome.success()) {
                self.consultantsArrived(answer.envelope->data());
                return;
            }
            if (auto bar = customNavigationBar(self))
                bar->hideProgress();
            QXFailureAlert::showUnlessTold(loadFailedTitle, outcome);
        }));
}

void QXMyConsultantViewController::consultantsArrived(const Value& data)
{
    if (data.isArray() && !data.items().empty()) {
        std::vector<std::shared_ptr<QXMyConsultantModel>> consultants;
        for (auto& entry : data.items())
            consultants.push_back(QXMyConsultantModel::modelWithData(entry));
        m_consultants = std::move(consultants);
    } else {
        auto alert = QXAlertView::initWithTitle(noConsultantTitle, Value(), "确定", Value());
        alert->setClickedButtonAtIndexBlock(qx::weakLambda(this, [](QXMyConsultantViewController& self, int64_t) {
            if (auto* navigation = self.navigationController())
                navigation->popViewControllerAnimated(true);
        }));
        alert->show();
    }
    if (auto bar = customNavigationBar(*this))
        bar->hideProgress();
    if (auto table = tableView(*this))
        table->reloadData();
}

long QXMyConsultantViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    return static_cast<long>(m_consultants.size());
}

std::optional<double> QXMyConsultantViewController::tableViewHeightForRow(TableView&, const IndexPath& indexPath)
{
    return m_consultants.at(static_cast<size_t>(indexPath.row))->height();
}

std::shared_ptr<TableViewCell> QXMyConsultantViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<QXMyConsultantTableViewCell>(table.dequeueReusableCell(reuseIdentifier));
    if (!cell)
        cell = std::make_shared<QXMyConsultantTableViewCell>(TableViewCellStyle::Default, reuseIdentifier);
    cell->refreshWithMyConsultantModel(m_consultants.at(static_cast<size_t>(indexPath.row)));
    return cell;
}
