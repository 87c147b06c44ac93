/*
 * Shows a field's summary results as a card over a blurred picture and closes on a touch.
 * viewDidLoad lays down the backdrop; the first viewDidAppear copies the result list into m_rows,
 * sizes the card from the row heights and springs it open. The table callbacks then read m_rows
 * and not the field, so the row count stays fixed while the overlay is up. touchesEnded slides the
 * card out before dismissing.
 */
#include "form/ui/subform/QXSubFormSummary.h"

#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXSummaryModel.h"
#include "form/ui/subform/QXSubFormCountTableViewCell.h"
#include "foundation/QXColorMaker.h"
#include "foundation/ViewControllerNewProperties.h"
#include "platform/gfx/Font.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/VisualEffectView.h"

using namespace qx;

QXSubFormSummary::QXSubFormSummary()
{
    setIsHiddeNavigationBar(*this, true);
}

void QXSubFormSummary::viewDidLoad()
{
    ViewController::viewDidLoad();
    Rect screen = Screen::mainScreen().bounds();
    auto picture = std::make_shared<ImageView>(screen);
    // The picture is read once here, so setBackgroundImage has to be called before the view loads.
    // The blur is added after it in order to lie on top.
    picture->setImage(m_backgroundImage);
    view()->addSubview(picture);
    view()->addSubview(std::make_shared<VisualEffectView>(BlurEffectStyle::Light, screen));
}

void QXSubFormSummary::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // The card doubles as the mark that this has already run; a later appearance would otherwise
    // build a second one.
    if (m_contentView)
        return;
    auto field = listFieldModel();
    // If the field has gone the list is empty, and the card still opens with its title bar and a
    // table of height 0.
    m_rows = field ? field->countResultArray() : std::vector<std::shared_ptr<QXSummaryModel>> {};
    double W = Screen::mainScreen().bounds().width();
    double H = Screen::mainScreen().bounds().height();
    // 0.764 is twice the 0.382 used for the centre, so a table of full height reaches from the
    // centre exactly to y = 64, and the title bar's 50 points then put the card's top at 39. On a
    // screen 667 high the limit is about 460.7 and the centre lies at about 294.3.
    double limit = (H - 64) * 0.764;
    double T = 0;
    // Adds up row heights until the limit is passed: three rows of 44 give 132, while twenty would
    // give 880 and are cut to the limit, leaving the rest to scrolling.
    for (auto& row : m_rows) {
        T += row->height();
        if (T > limit) {
            T = limit;
            break;
        }
    }
    Point centre(W / 2, (H - 64) * 0.382 + 64);

    // Starts as a point at the centre, so the later frame change makes it grow evenly to all
    // sides.
    m_contentView = std::make_shared<View>(Rect(centre.x, centre.y, 0, 0));
    m_contentView->setBackgroundColor(QXColorMaker::greenD6EFE2WithAlpha(1));
    m_contentView->setClipsToBounds(true);
    m_contentView->setCornerRadius(5);
    m_contentView->setBorderWidth(0.5);
    m_contentView->setBorderColor(QXColorMaker::grayD9D9D9WithAlpha(0.8));
    view()->addSubview(m_contentView);

    double cardWidth = W - 30;
    m_titleLabel = std::make_shared<Label>(Rect(0, 0, cardWidth, titleHeight));
    m_titleLabel->setFont(Font::systemFontOfSize(14));
    m_titleLabel->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    m_titleLabel->setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1));
    // A missing field or a caption that is not a string leaves the brackets in the title empty.
    std::string caption = field && field->caption().isString() ? field->caption().stringValue() : std::string();
    m_titleLabel->setText("[" + caption + "] 的各项统计结果");
    m_contentView->addSubview(m_titleLabel);
    auto rule = std::make_shared<View>(Rect(0, titleHeight, cardWidth, 0.5));
    rule->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(0.8));
    m_contentView->addSubview(rule);

    m_tableView = std::make_shared<TableView>(Rect(0, titleHeight, cardWidth, T), TableViewStyle::Plain);
    m_tableView->setBackgroundColor(Color::clearColor());
    m_tableView->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    auto header = std::make_shared<View>(Rect(0, 0, cardWidth, 0.25));
    header->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1));
    auto footer = std::make_shared<View>(Rect(0, 0, cardWidth, 0.25));
    footer->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1));
    m_tableView->setTableHeaderView(header);
    m_tableView->setTableFooterView(footer);
    // Needs the controller to be owned by a shared_ptr already, so this cannot move into the
    // constructor.
    auto self = qx::sharedFrom(this);
    m_tableView->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
    m_tableView->setTableDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    m_contentView->addSubview(m_tableView);
    m_tableView->reloadData();

    // The title bar and the table stand at their final places inside the card, which clips them
    // while it grows.
    auto card = m_contentView;
    double cardHeight = T + titleHeight;
    // For W = 375 and T = 132 the card ends 345 wide and 182 high, with 15 points free on each
    // side and its middle still on the centre.
    View::animateWithSpring(0.3, 0.2, 0.3, 0.6, AnimationOptionNone, [card, cardWidth, cardHeight, centre] {
        card->setFrame(Rect(15, centre.y - cardHeight / 2, cardWidth, cardHeight));
    });
}

// m_closing is never reset, so further touches during the slide cannot start a second slide or
// dismissal. A touch that comes before the card exists dismisses at once.
void QXSubFormSummary::touchesEnded(const TouchList&)
{
    if (m_closing)
        return;
    m_closing = true;
    if (!m_contentView) {
        dismissViewControllerAnimated(false);
        return;
    }
    double H = Screen::mainScreen().bounds().height();
    auto card = m_contentView;
    Rect frame = card->frame();
    // The card comes to rest with its top at the lower screen edge, out of sight, so the dismissal
    // that follows needs no animation of its own.
    View::animate(0.2, [card, frame, H] { card->setFrame(Rect(15, H, frame.width(), frame.height())); }, qx::weakLambda(this, [](QXSubFormSummary& self, bool) { self.dismissViewControllerAnimated(false); }));
}

long QXSubFormSummary::tableViewNumberOfRowsInSection(TableView&, long)
{
    return static_cast<long>(m_rows.size());
}

// The cast to size_t makes a negative row very large, so this one comparison catches rows at both
// ends.
std::optional<double> QXSubFormSummary::tableViewHeightForRow(TableView&, const IndexPath& indexPath)
{
    if (static_cast<size_t>(indexPath.row) >= m_rows.size())
        return 0.0;
    return m_rows[static_cast<size_t>(indexPath.row)]->height();
}

std::shared_ptr<TableViewCell> QXSubFormSummary::tableViewCellForRow(TableView& table, const IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<QXSubFormCountTableViewCell>(table.dequeueReusableCell(reuseIdentifier));
    if (!cell)
        cell = std::make_shared<QXSubFormCountTableViewCell>(TableViewCellStyle::Default, reuseIdentifier);
    // A row beyond the results still gets a cell, though not one refreshed with a result.
    if (static_cast<size_t>(indexPath.row) < m_rows.size())
        cell->refreshWithModel(*m_rows[static_cast<size_t>(indexPath.row)]);
    return cell;
}
