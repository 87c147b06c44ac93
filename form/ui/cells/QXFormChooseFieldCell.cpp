/*
 * Draws the options of a choice field as check boxes and stores the checked titles as one text
 * joined by "|". Binding takes boxes from a pool that grows but does not shrink, and checks those
 * whose title is among the pieces of the stored value. A tap reads the states of the boxes in use
 * back into the field and then asks for a table reload.
 */
#include "form/ui/cells/QXFormChooseFieldCell.h"

#include "form/model/QXControlType.h"
#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXFormNotifications.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXLabel.h"
#include "foundation/QXCheckBox.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/TextSplit.h"
#include "platform/gfx/Font.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/Label.h"

using namespace qx;

namespace {

std::vector<std::string> splitPieces(const Value& value)
{
    if (value.isNoneOrNull() || value.isContainer())
        return {};
    return splitText(value.isString() ? value.asString() : value.description(), "|");
}

} // namespace

QXFormChooseFieldCell::QXFormChooseFieldCell(TableViewCellStyle style, std::string reuseIdentifier)
    : QXBaseFormFieldTableViewCell(style, std::move(reuseIdentifier))
{
}

QXFormChooseFieldCell::~QXFormChooseFieldCell() = default;

// Takes the boxes off the row but leaves them in the array, from which the next binding reuses
// them.
void QXFormChooseFieldCell::cleanSubViews()
{
    for (auto& box : m_checkBoxArray)
        box->removeFromSuperview();
}

void QXFormChooseFieldCell::refreshWithFieldModel(const std::shared_ptr<QXFormFieldCellModel>& field)
{
    QXBaseFormFieldTableViewCell::refreshWithFieldModel(field);
    // The boxes take the value column's place.
    valueLabel()->removeFromSuperview();
    cleanSubViews();
    // Reset before the early returns, so that a binding without options leaves no box of the
    // previous field counted as in use.
    m_optionCount = 0;
    if (!field)
        return;
    Value options = field->realDataSource();
    if (!options.isArray())
        return;
    double lineHeight = Font::systemFontOfSize(13).lineHeight();
    // The action is added only when a box is made; adding it at every binding would run the
    // handler several times per tap.
    while (m_checkBoxArray.size() < options.count()) {
        auto box = std::make_shared<QXCheckBox>(Rect());
        box->setBoxHeight(lineHeight);
        box->titleLabel()->setFont(Font::systemFontOfSize(13));
        box->titleLabel()->setNumberOfLines(0);
        box->addAction(ControlEventValueChanged, qx::weakLambda(this, [](QXFormChooseFieldCell& self, Control& sender) { self.onCheckValueChange(static_cast<QXCheckBox&>(sender)); }));
        m_checkBoxArray.push_back(box);
    }
    auto pieces = splitPieces(field->value());
    double width = screenWidth();
    Color color = !field->isEnable() ? QXColorMaker::gray999999WithAlpha(1)
                                     : (field->isModify() ? QXColorMaker::orangeFF5E5EWithAlpha(1) : QXColorMaker::gray171717WithAlpha(1));
    double y = 5;
    for (size_t i = 0; i < options.count(); ++i) {
        Value option = options.at(i);
        std::string title = option.get("text").isNoneOrNull() ? std::string() : option.get("text").stringValue();
        double height = option.get("height").doubleValue();
        auto& box = m_checkBoxArray[i];
        box->setFrame(Rect(width / 4 + 25, y, width - width / 4 - 35, height));
        // Stacks the boxes with a gap of 5: heights of 20 and 30 put the first three at y 5, 30
        // and 65.
        y += height + 5;
        // Half the box height makes a radio box round.
        box->setBoxCornerRadius(field->controlType() == QXControlTypeRadio ? lineHeight / 2 : 2);
        box->setTintColor(color);
        box->setBoxOutlineColor(color);
        box->titleLabel()->setTextColor(color);
        box->setTitle(title);
        box->setChecked(std::find(pieces.begin(), pieces.end(), title) != pieces.end());
        contentView()->addSubview(box);
    }
    m_optionCount = options.count();
}

void QXFormChooseFieldCell::onCheckValueChange(QXCheckBox& tapped)
{
    auto field = fieldModel();
    if (!field)
        return;
    // The box has already changed its state when this runs, so turning it back restores what a
    // read-only field showed.
    if (!field->isEnable()) {
        tapped.setChecked(!tapped.isChecked());
        return;
    }
    // Pooled boxes beyond this count may still be checked from an earlier field and must not enter
    // the value.
    size_t count = std::min(m_optionCount, m_checkBoxArray.size());
    if (field->controlType() == QXControlTypeRadio) {
        // Compares identities and not titles, so exactly the tapped box ends up checked, also when
        // it was checked before.
        for (size_t i = 0; i < count; ++i)
            m_checkBoxArray[i]->setChecked(m_checkBoxArray[i].get() == &tapped);
        std::string title = tapped.title();
        std::string current = field->value().isString() ? field->value().asString() : std::string();
        // Texts that differ only in their blanks are still different values; only the exact text
        // of the option already stored is left alone.
        if (title != current)
            field->setValue(Value(title));
    } else {
        std::string joined;
        // A flag and not a test for an empty text, because a first checked option with an empty
        // title still needs a bar after it.
        bool first = true;
        // Joins in the order of the options and not of the taps: checking C and then A stores
        // "A|C", and no checked box stores an empty text.
        for (size_t i = 0; i < count; ++i) {
            if (!m_checkBoxArray[i]->isChecked())
                continue;
            if (!first)
                joined += '|';
            joined += m_checkBoxArray[i]->title();
            first = false;
        }
        field->setValue(Value(joined));
    }
    // Sent for a radio tap that changed nothing as well, but not after the early returns above.
    NotificationCenter::defaultCenter().post(QXFormNotifications::reloadTableView);
}
