/*
 * Lists the people of one comment thread and hands the picked one back. Appearing starts the
 * request, whose successful answer replaces m_actors, reloads the table and then settles the empty
 * notice; the table callbacks read m_actors by row. m_haveLoad tells a list not yet loaded from
 * one that came back empty. Both object ids must be set before the view appears, because the
 * request takes them at that moment.
 */
#include "comment/QXChooseCommentActorViewController.h"

#include "comment/QXCommentActorsTableViewCell.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCustomNavigationBar.h"
#include "foundation/QXOwnBarWithTable.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/ViewControllerNewProperties.h"
#include "net/QXFailureAlert.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"

using namespace qx;

// The list starts as an empty array, so the table has zero rows until the first answer.
QXChooseCommentActorViewController::QXChooseCommentActorViewController()
    : m_actors(Value::array())
{
}

QXChooseCommentActorViewController::~QXChooseCommentActorViewController() = default;

void QXChooseCommentActorViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    m_haveLoad = false;
    auto bar = ownBarWithTable(*this);
    if (auto table = tableView(*this)) {
        table->setTableFooterView(std::make_shared<View>());
        table->setSeparatorInset({ 0, 60, 0, 0 });
    }
    // The bar's own back handling closes the chooser without a choice.
    if (auto back = bar ? bar->leftButton() : nullptr)
        back->setImage(ImageCatalog::named("icon_close_filter"));
}

void QXChooseCommentActorViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // Runs at each appearance, so returning to the chooser asks for the list again.
    loadActors();
}

void QXChooseCommentActorViewController::loadActors()
{
    // The progress display stays up until the answer; the failing and the succeeding branch each
    // have to dismiss it.
    QXProgressHUD::hudExecutingWithTitle(Value("加载中"), true);
    Value params = Value::dictionary({ { "action", "getCommentActors" }, { "objTplId", m_objTplId }, { "objInstanceId", m_objInstanceId } });
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        weakLambda(this, [](QXChooseCommentActorViewController& self, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            // A failed load is told once (the sender tells a transport failure, a refusal shows the
            // server's message) and the list keeps what it had: it is not known to be empty, so
            // the empty notice stays away.
            if (!outcome.success()) {
                QXProgressHUD::hudDismiss();
                QXFailureAlert::showUnlessTold(QXFailureAlert::loadFailedTitle, outcome);
                return;
            }
            // Set before updateEmptyNotice() is called, which shows nothing while this is false.
            self.m_haveLoad = true;
            Value data = answer.envelope->data();
            // A successful answer whose data is no array counts as an empty list, and so brings up
            // the notice.
            self.m_actors = data.isArray() ? data : Value::array();
            if (auto table = tableView(self))
                table->reloadData();
            self.updateEmptyNotice();
            QXProgressHUD::hudDismiss();
        }));
}

void QXChooseCommentActorViewController::updateEmptyNotice()
{
    // Before the first successful load this is false even with zero rows, so nobody is told that
    // the list is empty while that is still unknown.
    bool empty = m_haveLoad && m_actors.count() == 0;
    if (!empty) {
        if (m_emptyNoticeLabel) {
            m_emptyNoticeLabel->removeFromSuperview();
            // Letting go of the label lets a later empty answer build a new one, as its presence
            // is what marks the notice as shown.
            m_emptyNoticeLabel.reset();
        }
        return;
    }
    // A second empty answer in a row keeps the label that is there instead of laying another over
    // it.
    if (m_emptyNoticeLabel)
        return;
    m_emptyNoticeLabel = std::make_shared<Label>(Rect(0, 64, Screen::mainScreen().bounds().width(), 40));
    m_emptyNoticeLabel->setBackgroundColor(QXColorMaker::yellowFFFBDEWithAlpha(1));
    m_emptyNoticeLabel->setFont(Font::systemFontOfSize(15));
    m_emptyNoticeLabel->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    m_emptyNoticeLabel->setText(emptyNotice);
    view()->addSubview(m_emptyNoticeLabel);
}

long QXChooseCommentActorViewController::tableViewNumberOfRowsInSection(TableView&, long)
{
    return static_cast<long>(m_actors.count());
}

std::shared_ptr<TableViewCell> QXChooseCommentActorViewController::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<QXCommentActorsTableViewCell>(table.dequeueReusableCell(QXCommentActorsTableViewCell::reuseIdentifier));
    if (!cell)
        cell = std::make_shared<QXCommentActorsTableViewCell>();
    cell->refreshWithActorInfo(m_actors.at(static_cast<size_t>(indexPath.row)));
    return cell;
}

void QXChooseCommentActorViewController::tableViewDidSelectRow(TableView&, const IndexPath& indexPath)
{
    Value actor = m_actors.at(static_cast<size_t>(indexPath.row));
    // A row that holds no record leaves the chooser open and calls nothing.
    if (!actor.isDictionary())
        return;
    // The caller acts (a mention, a call) only once the chooser has gone.
    auto block = m_chooseDoneBlock;
    // Block and record are captured by value, so the completion needs nothing from the chooser
    // itself.
    dismissViewControllerAnimated(true, [block, actor] {
        if (block)
            block(actor);
    });
}
