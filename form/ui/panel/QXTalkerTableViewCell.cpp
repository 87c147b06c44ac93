/*
 * Draws one row of the check-box list. The box is made on first use and kept, so a reused row only
 * gets a new frame, title and tick through refreshWithTitle.
 */
#include "form/ui/panel/QXTalkerTableViewCell.h"

#include "foundation/QXColorMaker.h"
#include "foundation/QXCheckBox.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

using namespace qx;

QXTalkerTableViewCell::QXTalkerTableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier))
{
    setSelectionStyle(TableViewCellSelectionStyle::None);
}

QXTalkerTableViewCell::~QXTalkerTableViewCell() = default;

std::shared_ptr<QXCheckBox> QXTalkerTableViewCell::checkBox()
{
    // Made once per cell and added to the content view then, so later calls neither stack a second
    // box nor lose the first.
    if (!m_checkBox) {
        m_checkBox = std::make_shared<QXCheckBox>(Rect(10, 2, Screen::mainScreen().bounds().width() - 20, 30));
        Color color = QXColorMaker::gray171717WithAlpha(1);
        m_checkBox->setTintColor(color);
        m_checkBox->setBoxOutlineColor(color);
        // The box is as tall as one line of the title's font, whatever number of lines the title
        // wraps to.
        m_checkBox->setBoxHeight(Font::systemFontOfSize(13).lineHeight());
        m_checkBox->titleLabel()->setFont(Font::systemFontOfSize(13));
        m_checkBox->titleLabel()->setNumberOfLines(0);
        m_checkBox->titleLabel()->setTextColor(color);
        m_checkBox->setUserInteractionEnabled(false);
        contentView()->addSubview(m_checkBox);
    }
    return m_checkBox;
}

void QXTalkerTableViewCell::refreshWithTitle(const std::string& title, double height, bool checkStatus)
{
    auto box = checkBox();
    // The frame follows the row's height at each refresh: a row of 40 gives a box of 30, starting
    // 2 below the row's top.
    box->setFrame(Rect(10, 2, Screen::mainScreen().bounds().width() - 20, height - 10));
    box->setTitle(title);
    box->setChecked(checkStatus);
}
