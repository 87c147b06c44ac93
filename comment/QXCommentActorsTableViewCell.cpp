/*
 * Draws one participant: the name at once, the portrait when its fetch answers. Since a cell is
 * reused for other people while a fetch is under way, m_actor holds whom the row shows now, and a
 * late answer is compared with it before its picture is set.
 */
#include "comment/QXCommentActorsTableViewCell.h"

#include "attachments/QXDataServiceAttachments.h"
#include "foundation/QXColorMaker.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

using namespace qx;

QXCommentActorsTableViewCell::QXCommentActorsTableViewCell()
    : TableViewCell(TableViewCellStyle::Subtitle, reuseIdentifier)
{
    setSelectionStyle(TableViewCellSelectionStyle::None);
    setSeparatorInset({ 0, 60, 0, 0 });
    m_portraitImageView = std::make_shared<ImageView>(Rect(5, 5, 50, 50));
    m_portraitImageView->setBackgroundColor(Color::clearColor());
    // Half of the 50-point side, which together with the clipping makes the square picture a
    // circle.
    m_portraitImageView->setCornerRadius(25);
    m_portraitImageView->setClipsToBounds(true);
    contentView()->addSubview(m_portraitImageView);
    // Starts 10 points right of the portrait's frame, which ends at 55, plus a further 5, and
    // leaves 10 at the screen's edge: on a 320-point screen it is 240 wide and ends at 310.
    m_actorNameLabel = std::make_shared<Label>(Rect(70, 10, Screen::mainScreen().bounds().width() - 80, 40));
    m_actorNameLabel->setBackgroundColor(Color::clearColor());
    m_actorNameLabel->setFont(Font::systemFontOfSize(15));
    m_actorNameLabel->setTextColor(QXColorMaker::gray171717WithAlpha(1));
    contentView()->addSubview(m_actorNameLabel);
}

QXCommentActorsTableViewCell::~QXCommentActorsTableViewCell() = default;

void QXCommentActorsTableViewCell::refreshWithActorInfo(const Value& actor)
{
    // Stored before the fetch starts, because the answer is checked against it.
    m_actor = actor;
    m_actorNameLabel->setText(actor.get("UserName").stringValue());
    // A person until the portrait (or the text avatar) comes, not a picture placeholder.
    m_portraitImageView->setImage(ImageCatalog::named("icon_user_portrait_default"));
    // The closure keeps its own copy of the record asked for, as m_actor may have changed by the
    // time of the answer. If the row asked for user A and now shows B, the ids differ and A's
    // portrait is dropped.
    Value asked = actor;
    QXDataServiceAttachments::getUserPortraitImageWithUserName(actor.get("UserName"), actor.get("UserId"), 40,
        weakLambda(this, [asked](QXCommentActorsTableViewCell& self, const Image& image, const QXOutcome&) {
            // The portrait service answers a picture in every case (a text avatar at worst).
            if (self.m_actor.get("UserId").stringValue() == asked.get("UserId").stringValue() && image)
                self.m_portraitImageView->setImage(image);
        }));
}
