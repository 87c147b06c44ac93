/*
 * Draws one caption-and-value row and reports taps on its buttons. The subviews are made on first
 * use and kept, so a reused cell carries leftovers that refreshWithUserMessageModel resets before
 * it chooses the editable or the read-only layout. A tap runs through onButtonClicked to the
 * stored action, with the button's tag and the model's value. The cell holds its model weakly, so
 * whoever owns the rows must keep them alive.
 */
#include "me/QXUserMessageTableViewCell.h"

#include "foundation/QXColorMaker.h"
#include "me/QXUserMessageModel.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

using namespace qx;

QXUserMessageTableViewCell::QXUserMessageTableViewCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier)
{
    // The getters create these three views here; the buttons wait until a refresh finds a row that
    // needs them.
    contentView()->addSubview(captionLabel());
    contentView()->addSubview(valueLabel());
    contentView()->addSubview(line());
}

QXUserMessageTableViewCell::~QXUserMessageTableViewCell() = default;

std::shared_ptr<Label> QXUserMessageTableViewCell::captionLabel()
{
    if (!m_captionLabel) {
        m_captionLabel = std::make_shared<Label>();
        m_captionLabel->setFont(Font::systemFontOfSize(14));
        m_captionLabel->setTextColor(QXColorMaker::gray999999WithAlpha(1));
    }
    return m_captionLabel;
}

std::shared_ptr<Label> QXUserMessageTableViewCell::valueLabel()
{
    if (!m_valueLabel) {
        m_valueLabel = std::make_shared<Label>();
        m_valueLabel->setFont(Font::systemFontOfSize(14));
        m_valueLabel->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    }
    return m_valueLabel;
}

std::shared_ptr<View> QXUserMessageTableViewCell::line()
{
    if (!m_line) {
        m_line = std::make_shared<View>();
        m_line->setBackgroundColor(QXColorMaker::grayD9D9D9WithAlpha(1));
    }
    return m_line;
}

std::shared_ptr<Button> QXUserMessageTableViewCell::makeButton()
{
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setBackgroundColor(Color::clearColor());
    button->setImageEdgeInsets(EdgeInsets(5, 5, 5, 5));
    // The cell owns the button, so the handler holds the cell weakly; a strong hold would keep
    // both alive for good.
    button->addAction(ControlEventTouchUpInside, qx::weakLambda(this, [](QXUserMessageTableViewCell& self, Control& sender) {
        if (auto* button = dynamic_cast<Button*>(&sender))
            self.onButtonClicked(*button);
    }));
    return button;
}

std::shared_ptr<Button> QXUserMessageTableViewCell::button1()
{
    if (!m_button1)
        m_button1 = makeButton();
    return m_button1;
}

std::shared_ptr<Button> QXUserMessageTableViewCell::button2()
{
    if (!m_button2)
        m_button2 = makeButton();
    return m_button2;
}

void QXUserMessageTableViewCell::refreshWithUserMessageModel(const std::shared_ptr<QXUserMessageModel>& model)
{
    // Stored before the null check, so a null model also drops the old one: the texts stay, but a
    // tap then does nothing.
    m_userMessageModel = model;
    if (!model)
        return;
    double width = Screen::mainScreen().size().width;
    double height = model->height();
    setFrame(Rect(0, 0, width, height));
    captionLabel()->setFrame(Rect(15, 0, 30, height));
    captionLabel()->setText(model->caption());
    // A cell last used for the password row still has a centred red caption, so alignment and
    // colour are set back.
    captionLabel()->setTextAlignment(TextAlignment::Left);
    captionLabel()->setTextColor(QXColorMaker::gray999999WithAlpha(1));
    valueLabel()->setText(model->value());
    line()->setFrame(Rect(0, height - 0.5, width, 0.5));
    // Buttons of the previous row come off first; the read-only branches below put back those this
    // row needs.
    button1()->removeFromSuperview();
    button2()->removeFromSuperview();
    setAccessoryType(TableViewCellAccessoryType::None);

    if (model->isEditing()) {
        valueLabel()->setFrame(Rect(60, 0, width - 90, height));
        valueLabel()->setTextAlignment(TextAlignment::Right);
        if (model->messageType() == UserMessageType::Mobile)
            setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        if (model->messageType() == UserMessageType::PasswordChange) {
            captionLabel()->setFrame(Rect(20, 0, width - 40, height));
            captionLabel()->setTextAlignment(TextAlignment::Center);
            captionLabel()->setTextColor(QXColorMaker::redFF3B30WithAlpha(1));
        }
        return;
    }
    // The value ends at width - 115, 20 points before the left button at width - 95.
    valueLabel()->setFrame(Rect(60, 0, width - 175, height));
    valueLabel()->setTextAlignment(TextAlignment::Left);
    auto place = [&](const std::shared_ptr<Button>& button, double x, const char* image, int tag) {
        // Centred vertically: a row 50 high puts the 40-point button at y = 5.
        button->setFrame(Rect(x, (height - 40) / 2, 40, 40));
        button->setImage(ImageCatalog::named(image), ControlStateNormal);
        button->setTag(tag);
        contentView()->addSubview(button);
    };
    if (model->messageType() == UserMessageType::Mobile) {
        // The two buttons touch at width - 55 and leave 15 points at the right edge, the same
        // margin as the caption has on the left.
        place(button1(), width - 55, "icon_call", callTag);
        place(button2(), width - 95, "icon_message", textTag);
    } else if (model->messageType() == UserMessageType::EMail) {
        place(button1(), width - 55, "icon_email", mailTag);
    }
}

void QXUserMessageTableViewCell::onButtonClicked(Button& button)
{
    // The locked pointer keeps the model, and the value passed by reference, alive until the
    // action returns.
    auto model = m_userMessageModel.lock();
    if (!model || !m_buttonAction)
        return;
    // The button takes no second tap while its confirmation is being made.
    button.setUserInteractionEnabled(false);
    m_buttonAction(button.tag(), model->value());
    button.setUserInteractionEnabled(true);
}
