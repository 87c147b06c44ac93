#include "me/QXMyConsultantTableViewCell.h"

#include "attachments/UIImageViewAttachmentCache.h"
#include "foundation/QXAlertView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXContactLinks.h"
#include "foundation/QXProgressHUD.h"
#include "me/QXMyConsultantModel.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/services/URLOpener.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <optional>
#include <span>

using namespace qx;

namespace {

std::string consultantText(const Value& value)
{
    return value.isString() ? value.stringValue() : QXCommonUtil::checkNotNull(value) ? value.description()
                                                                                      : std::string();
}

} // namespace

QXMyConsultantTableViewCell::QXMyConsultantTableViewCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier)
{
    setSelectionStyle(TableViewCellSelectionStyle::None);
    setBackgroundColor(QXColorMaker::grayEFEFF4WithAlpha(1));
}

QXMyConsultantTableViewCell::~QXMyConsultantTableViewCell() = default;

void QXMyConsultantTableViewCell::buildCard()
{
    double width = Screen::mainScreen().size().width;
    double cardWidth = width - 30;

    m_customContentView = std::make_shared<View>(Rect(15, 20, cardWidth, width + 150));
    m_customContentView->setBackgroundColor(Color::whiteColor());
    m_customContentView->setCornerRadius(8);
    m_customContentView->setShadowColor(Color::blackColor());
    m_customContentView->setShadowOffset(Size(0, 0));
    m_customContentView->setShadowOpacity(0.1);
    m_customContentView->setShadowRadius(2);

    m_portraitView = makePortraitView();
    m_customContentView->addSubview(m_portraitView);

    m_noPortraitLabel = std::make_shared<Label>(Rect(0, 0, cardWidth, 50));
    m_noPortraitLabel->setBackgroundColor(Color::clearColor());
    m_noPortraitLabel->setFont(Font::systemFontOfSize(40));
    m_noPortraitLabel->setTextColor(QXColorMaker::gray999999WithAlpha(1));
    m_noPortraitLabel->setTextAlignment(TextAlignment::Center);
    m_noPortraitLabel->setText(noPortraitText);

    m_businessTypeLabel = std::make_shared<Label>();
    m_businessTypeLabel->setFont(Font::systemFontOfSize(18));
    m_businessTypeLabel->setTextColor(QXColorMaker::gray4E4E4EWithAlpha(1));
    m_businessTypeLabel->setTextAlignment(TextAlignment::Center);
    m_customContentView->addSubview(m_businessTypeLabel);

    m_nameLabel = std::make_shared<Label>();
    m_nameLabel->setFont(Font::systemFontOfSize(16));
    m_nameLabel->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    m_customContentView->addSubview(m_nameLabel);

    m_synopsisLabel = std::make_shared<Label>();
    m_synopsisLabel->setFont(Font::systemFontOfSize(14));
    m_synopsisLabel->setTextColor(QXColorMaker::gray999999WithAlpha(1));
    m_synopsisLabel->setNumberOfLines(0);
    m_customContentView->addSubview(m_synopsisLabel);

    m_phoneCallButton = makeContactButton(ContactTagCall, "电话", "icon_call");
    m_messageSendButton = makeContactButton(ContactTagMessage, "短信", "icon_message");
    m_eMailSendButton = makeContactButton(ContactTagMail, "邮件", "icon_email");
    for (auto& separator : m_separators) {
        separator = std::make_shared<View>();
        separator->setBackgroundColor(QXColorMaker::blue596FD7WithAlpha(0.7));
        m_customContentView->addSubview(separator);
    }
    // Added here rather than in the constructor: a cell cannot hand itself to a subview, nor to
    // the buttons' actions, before it is owned.
    addSubview(m_customContentView);
}

std::shared_ptr<ImageView> QXMyConsultantTableViewCell::makePortraitView() const
{
    double cardWidth = Screen::mainScreen().size().width - 30;
    auto view = std::make_shared<ImageView>(Rect(0, 0, cardWidth, cardWidth));
    view->setBackgroundColor(Color::clearColor());
    view->setContentMode(ContentMode::ScaleAspectFill);
    view->setClipsToBounds(true);
    return view;
}

std::shared_ptr<Button> QXMyConsultantTableViewCell::makeContactButton(ContactTag tag, const char* title, const char* image)
{
    double width = Screen::mainScreen().size().width;
    double third = (width - 50) / 3;
    double imageInset = (third - 40) / 2;
    auto button = std::make_shared<Button>(ButtonType::Custom);
    button->setTag(tag);
    button->setTitle(title);
    button->setTitleColor(QXColorMaker::gray4E4E4EWithAlpha(1));
    button->titleLabel()->setFont(Font::systemFontOfSize(15));
    button->setImage(ImageCatalog::named(image));
    button->setTitleEdgeInsets(EdgeInsets { 50, -47, 10, 5 });
    button->setImageEdgeInsets(EdgeInsets { 10, imageInset, 40, imageInset });
    button->setBackgroundImage(QXCommonUtil::imageWithColor(QXColorMaker::grayEFEFF4WithAlpha(1), Size(90, 130)), ControlStateHighlighted);
    button->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [](QXMyConsultantTableViewCell& self, Control& sender) {
        self.contactAction(static_cast<Button&>(sender));
    }));
    m_customContentView->addSubview(button);
    return button;
}

void QXMyConsultantTableViewCell::layoutCard(double cardHeight)
{
    double width = Screen::mainScreen().size().width;
    double cardWidth = width - 30;
    double third = (width - 50) / 3;
    m_customContentView->setFrame(Rect(15, 20, cardWidth, cardHeight));
    m_portraitView->setFrame(Rect(0, 0, cardWidth, cardWidth));
    m_noPortraitLabel->setFrame(Rect(0, (cardWidth - 50) / 2, cardWidth, 50));
    m_businessTypeLabel->setFrame(Rect(0, width - 20, cardWidth, 20));
    m_nameLabel->setFrame(Rect(15, width + 8, cardWidth - 30, 20));
    m_synopsisLabel->setFrame(Rect(15, width + 40, cardWidth - 30, std::max(0.0, cardHeight - 110 - (width + 40))));
    double buttonTop = cardHeight - 10 - 90;
    m_phoneCallButton->setFrame(Rect(5, buttonTop, third, 90));
    m_messageSendButton->setFrame(Rect(third + 10, buttonTop, third, 90));
    m_eMailSendButton->setFrame(Rect(2 * third + 15, buttonTop, third, 90));
    m_separators[0]->setFrame(Rect(cardWidth / 3, cardHeight - 35 - 30, 0.5, 30));
    m_separators[1]->setFrame(Rect(2 * cardWidth / 3, cardHeight - 35 - 30, 0.5, 30));
}

void QXMyConsultantTableViewCell::refreshWithMyConsultantModel(const std::shared_ptr<QXMyConsultantModel>& consultant)
{
    m_consultantModel = consultant;
    if (!m_customContentView)
        buildCard();
    if (!consultant)
        return;
    layoutCard(consultant->height() - 30);
    showPortrait(consultant);
    m_nameLabel->setText(consultantText(consultant->name()));
    m_businessTypeLabel->setText("我的" + consultantText(consultant->businessType()));
    m_synopsisLabel->setText(consultantText(consultant->synopsis()));
}

void QXMyConsultantTableViewCell::showPortrait(const std::shared_ptr<QXMyConsultantModel>& consultant)
{
    // A download started for the consultant this reused row showed before would still set its
    // picture when it ends; a fresh view leaves that download nothing to draw into.
    if (m_portraitLoading) {
        auto fresh = makePortraitView();
        m_customContentView->insertSubviewAbove(fresh, m_portraitView.get());
        m_portraitView->removeFromSuperview();
        m_portraitView = fresh;
        m_portraitLoading = false;
    }
    m_portraitView->setImage(Image());
    m_noPortraitLabel->removeFromSuperview();
    auto portrait = consultant->portrait();
    if (!portrait) {
        m_portraitView->addSubview(m_noPortraitLabel);
        return;
    }
    m_portraitLoading = true;
    std::weak_ptr<ImageView> weakView = m_portraitView;
    std::weak_ptr<QXMyConsultantModel> shown = consultant;
    auto self = qx::weakFrom(this);
    // While the picture arrives, whatever part of it decodes is shown.
    auto progress = qx::weakOrNull(weakView, self, shown,
        [](const std::shared_ptr<ImageView>& view, const std::shared_ptr<QXMyConsultantTableViewCell>& cell, const std::shared_ptr<QXMyConsultantModel>& shownNow, uint64_t, uint64_t,
            const std::string& data) {
            if (!view || !cell || cell->m_portraitView != view || cell->m_consultantModel.lock() != shownNow)
                return;
            Image partial = Image::decode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
            if (!partial.isNull())
                view->setImage(std::move(partial));
        });
    setImageWithAttachmentModel(m_portraitView, portrait, progress, 0, Image(), Image());
}

void QXMyConsultantTableViewCell::contactAction(Button& sender)
{
    auto consultant = m_consultantModel.lock();
    if (!consultant)
        return;
    std::string name = consultantText(consultant->name());
    std::optional<std::string> link;
    std::string title;
    switch (sender.tag()) {
    case ContactTagCall:
        link = QXContactLinks::telephoneLink(consultant->phoneNumber());
        title = "呼叫\n" + name + "\n?";
        break;
    case ContactTagMessage:
        link = QXContactLinks::textMessageLink(consultant->phoneNumber());
        title = "发送短信给\n" + name + "\n?\n这将跳转到系统的短信编辑界面";
        break;
    case ContactTagMail:
        link = QXContactLinks::mailLink(consultant->eMailAddress());
        title = "发送邮件给\n" + name + "\n?\n这将跳转到系统的邮件发送界面";
        break;
    default:
        return;
    }
    // Without a number or an address there is nobody to reach: the user is told so, as the comment
    // screen tells of a participant without a number, and nothing is opened.
    if (!link) {
        bool byMail = sender.tag() == ContactTagMail;
        QXProgressHUD::alertWithTitle(Value(name + (byMail ? missingMailText : missingNumberText)), Value());
        return;
    }
    sender.setUserInteractionEnabled(false);
    auto alert = QXAlertView::initWithTitle(title, Value(), "取消", "确定");
    alert->setClickedButtonAtIndexBlock([link = *link](int64_t index) {
        if (index == 1)
            URLOpener::shared().openURL(link);
    });
    alert->show();
    sender.setUserInteractionEnabled(true);
}
