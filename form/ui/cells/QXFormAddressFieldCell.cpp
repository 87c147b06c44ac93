/*
 * Presents an address as eight tappable rows and packs every pick or typed part back into one
 * string stored in the field. Binding fills the rows from the field's data source and, with them,
 * two dictionaries: the chosen text of each part and the region list of each level. The tap
 * handlers read these to prepare the shared input panel; its callbacks update them, empty the
 * parts below a changed region and then pack the value. Levels must be filled from the country
 * downwards, because each list is found by the name chosen in the list above it.
 */
#include "form/ui/cells/QXFormAddressFieldCell.h"

#include "form/model/QXFormFieldCellModel.h"
#include "form/ui/cells/QXFormSelectFieldCell.h"
#include "form/ui/panel/QXTalkerView.h"
#include "foundation/QXColorMaker.h"
#include "foundation/QXCommonUtil.h"
#include "foundation/QXImageView.h"
#include "foundation/QXLabel.h"
#include "foundation/QXProgressHUD.h"
#include "foundation/QXScreenRegistry.h"
#include "net/QXSessionState.h"
#include "platform/base/Bundle.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Log.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/runtime/WeakCallback.h"
#include "platform/ui/ViewController.h"

using namespace qx;

namespace {

// Used for a row whose data source entry is no dictionary or gives no positive height.
constexpr double nullRowHeight = 25;
// Rows up to this part wrap over several lines and have an image button at their right; the rows
// after it are single-line and wider.
constexpr int detailPart = 4;
constexpr int latitudePart = 6;
constexpr int longitudePart = 7;
// A position in the top list of the region tree, not a lookup by name: its children serve as
// provinces while no country is given, so the resource must keep the default country fourth.
constexpr int chinaIndex = 3;

// Numbers come out through their description, so a part stored as a number still shows; null, none
// and containers count as an empty part.
std::string addressText(const Value& value)
{
    if (value.isNoneOrNull() || value.isContainer())
        return {};
    return value.isString() ? value.asString() : value.description();
}

// The searched text must not be empty, or the loop would never end.
std::string replaceAll(std::string text, const std::string& what, const std::string& with)
{
    size_t position = 0;
    while ((position = text.find(what, position)) != std::string::npos) {
        text.replace(position, what.size(), with);
        // Continues behind the inserted text, so a replacement that contains the searched text is
        // not replaced again.
        position += with.size();
    }
    return text;
}

std::string trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    // A text of blanks only has no first character to keep, and substr would throw on npos.
    if (first == std::string::npos)
        return {};
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// A resource that is absent, unreadable or no list is logged and yields a none value; the level
// lists then stay null, and regions can still be typed.
Value readRegionTree()
{
    std::string path = Bundle::mainBundle().pathForResource("Address", "json");
    std::string error;
    auto bytes = path.empty() ? std::nullopt : FileSystem::read(path, &error);
    if (!bytes) {
        Log::error("The region tree \"Address.json\" cannot be read" + (error.empty() ? std::string() : ": " + error));
        return Value();
    }
    Value tree = QXCommonUtil::jsonWithData(*bytes);
    if (!tree.isArray()) {
        Log::error("The region tree \"Address.json\" is no list of regions");
        return Value();
    }
    return tree;
}

// Turns an empty child list into null, so a region without children leads to the "no data" message
// instead of an empty picker.
Value orNull(const Value& list)
{
    return list.isArray() && list.count() > 0 ? list : Value::null();
}

} // namespace

// Indexed by part, in the order in which the parts stand in the value. Entry 0 is also the default
// country, and the messages and placeholders are built from the others.
const std::vector<std::string>& QXFormAddressFieldCell::alertMessageArray()
{
    static const std::vector<std::string> names { "中国", "省份", "城市", "区县", "详细地址", "邮政编码", "纬度", "经度" };
    return names;
}

QXFormAddressFieldCell::QXFormAddressFieldCell(TableViewCellStyle style, std::string reuseIdentifier)
    : QXBaseFormFieldTableViewCell(style, std::move(reuseIdentifier))
    , m_talkerView(QXTalkerView::sharedTalkerView())
    , m_addressDataSourceDic(Value::dictionary())
    , m_selectedAddressDic(Value::dictionary())
    , m_regionTree(readRegionTree())
{
    // Gives every key an explicit entry before the first binding, so a level without a list reads
    // as null and a part without text as empty.
    for (int level = 0; level <= levelCount; ++level)
        setLevelList(level, Value::null());
    for (int part = 0; part < partCount; ++part)
        setChosen(part, {});
    if (m_regionTree.isArray()) {
        setLevelList(0, m_regionTree);
        // The provinces of the default country are ready even before a field is bound.
        if (m_regionTree.count() > chinaIndex)
            setLevelList(1, orNull(m_regionTree.at(chinaIndex).get("Children")));
    }
}

QXFormAddressFieldCell::~QXFormAddressFieldCell() = default;

std::string QXFormAddressFieldCell::chosen(int part) const
{
    return addressText(m_selectedAddressDic.get(key(part)));
}

void QXFormAddressFieldCell::setChosen(int part, const std::string& text)
{
    m_selectedAddressDic.set(key(part), Value(text));
}

Value QXFormAddressFieldCell::levelList(int level) const
{
    return m_addressDataSourceDic.get(key(level));
}

// Level 4 is accepted although the pickers end at level 3, because binding the district row writes
// the list at part + 1.
void QXFormAddressFieldCell::setLevelList(int level, const Value& list)
{
    if (level >= 0 && level <= levelCount)
        m_addressDataSourceDic.set(key(level), list.isArray() ? list : Value::null());
}

// Regions may be picked or typed, the other parts only typed. Both wordings contain "请输入", by
// which removeAddressAfterIndex tells a placeholder from a real text, so a new wording must keep
// it.
std::string QXFormAddressFieldCell::placeholderOf(int part) const
{
    const std::string& name = alertMessageArray()[static_cast<size_t>(part)];
    return (part <= 3 ? "请输入或选择" : "请输入") + name;
}

// For example, "A|B,C" becomes "A｜B，C". Running it again changes nothing, so a part may be cleaned
// both when typed and when packed.
std::string QXFormAddressFieldCell::sanitizedPart(int part, const std::string& typed)
{
    std::string text = replaceAll(replaceAll(typed, "|", "｜"), ",", "，");
    return part >= latitudePart ? trimmed(text) : text;
}

// Names must match exactly. The first match decides even if it has no children, and then the
// result is null.
Value QXFormAddressFieldCell::findAddressArrayWhitName(const std::string& name, const Value& addressArray)
{
    if (!addressArray.isArray())
        return Value::null();
    for (auto& node : addressArray.items()) {
        if (node.isDictionary() && addressText(node.get("Name")) == name)
            return orNull(node.get("Children"));
    }
    return Value::null();
}

// Makes the views once, at the first binding; later bindings only move and refill them. A label's
// index in its array equals its tag and its part number, which the binding and the callbacks rely
// on.
void QXFormAddressFieldCell::ensureViews()
{
    if (m_viewsMade)
        return;
    m_viewsMade = true;
    for (int part = 0; part < partCount; ++part) {
        auto label = std::make_shared<QXLabel>();
        label->setFont(Font::systemFontOfSize(13));
        label->setBackgroundColor(Color::clearColor());
        label->setTag(part);
        label->addActionForTouchUpInside(qx::weakLambda(this, [](QXFormAddressFieldCell& self, QXLabel& sender) {
            self.onLabelViewClicked(sender);
        }));
        contentView()->addSubview(label);
        m_labelsArray.push_back(label);
    }
    for (int level = 0; level < levelCount; ++level) {
        auto button = std::make_shared<QXImageView>(Rect(0, 0, 40, 25));
        button->setImage(ImageCatalog::named("icon_down"));
        button->setContentMode(ContentMode::Center);
        button->setTag(level);
        button->addActionForTouchUpInside(qx::weakLambda(this, [](QXFormAddressFieldCell& self, QXImageView& sender) {
            self.onImageViewClicked(sender);
        }));
        contentView()->addSubview(button);
        m_imagesArray.push_back(button);
    }
    // Must be added after the four pull-down buttons: at index 4 it falls on the detail row when
    // the binding places the images by part.
    auto map = std::make_shared<QXImageView>(Rect(0, 0, 40, 25));
    map->setImage(ImageCatalog::named("icon_show_map"));
    map->setContentEdgeInsets(EdgeInsets(2, 8, 2, 8));
    map->addActionForTouchUpInside(qx::weakLambda(this, [](QXFormAddressFieldCell& self, QXImageView&) {
        self.mapLocate();
    }));
    contentView()->addSubview(map);
    m_imagesArray.push_back(map);
}

// Sets every row again, since the cell may have shown another field before. The walk through the
// parts must go upwards: each region row sets the list in which the next one looks up its name.
void QXFormAddressFieldCell::refreshWithFieldModel(const std::shared_ptr<QXFormFieldCellModel>& field)
{
    QXBaseFormFieldTableViewCell::refreshWithFieldModel(field);
    // The rows take the value column's place.
    valueLabel()->removeFromSuperview();
    ensureViews();
    if (!field)
        return;

    double width = screenWidth();
    // With a width of 400, x is 125 and narrow 235, so the texts end at 360 and the 40 wide
    // buttons fill the rest up to the screen edge.
    double x = width / 4 + 25;
    double narrow = width - width / 4 - 65;
    bool enabled = field->isEnable();
    Color valueColor = field->isModify() ? QXColorMaker::orangeFF5E5EWithAlpha(1) : QXColorMaker::gray171717WithAlpha(1);
    Color placeholderColor = QXColorMaker::grayA3A3A3WithAlpha(1);
    Value rows = field->realDataSource();
    // Dropped first, so that a value with fewer than six bars does not inherit the coordinates or
    // further parts of the field bound before.
    m_keptCoordinates.reset();
    m_keptFurtherParts.clear();
    if (QXCommonUtil::checkNotNull(field->value())) {
        std::string stored = addressText(field->value());
        size_t start = 0;
        // Moves start behind the sixth bar, where the coordinates begin. For "A|B|C|D|E|F|1,2|X"
        // the kept coordinates are "1,2" and the further parts "|X"; with fewer bars start ends as
        // npos and nothing is kept.
        for (int bar = 0; bar < latitudePart && start != std::string::npos; ++bar) {
            start = stored.find('|', start);
            if (start != std::string::npos)
                ++start;
        }
        if (start != std::string::npos) {
            size_t end = stored.find('|', start);
            m_keptCoordinates = stored.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (end != std::string::npos)
                m_keptFurtherParts = stored.substr(end);
        }
    }

    double y = 5;
    for (int part = 0; part < partCount; ++part) {
        // A data source with fewer than eight entries, or none, still gives eight rows; the ones
        // without an entry are treated as empty.
        Value entry = rows.isArray() && static_cast<size_t>(part) < rows.count() ? rows.at(static_cast<size_t>(part)) : Value::null();
        bool isNullEntry = !entry.isDictionary();
        double rowHeight = isNullEntry ? nullRowHeight : entry.get("height").doubleValue();
        if (rowHeight <= 0)
            rowHeight = nullRowHeight;
        std::string text = isNullEntry ? std::string() : addressText(entry.get("text"));
        bool present = !text.empty();

        auto& label = m_labelsArray[static_cast<size_t>(part)];
        label->setFrame(Rect(x, y, part <= detailPart ? narrow : narrow + 30, rowHeight));
        label->setText({});
        label->setNumberOfLines(part <= detailPart ? 0 : 1);
        if (part <= detailPart) {
            auto& button = m_imagesArray[static_cast<size_t>(part)];
            // Keeps the button at the foot of a tall row: a row at y 5 with height 60 has its
            // button at y 40.
            button->setFrame(Rect(label->frame().maxX(), y + rowHeight - 25, 40, 25));
        }

        if (part == 0) {
            if (present) {
                label->setText(text);
                setChosen(0, text);
                // A country the tree does not know gives a null list, so its provinces can be
                // typed but not picked.
                setLevelList(1, findAddressArrayWhitName(text, levelList(0)));
                label->setTextColor(valueColor);
            } else {
                // Without a stored country the default is not just shown but also chosen, so an
                // edit of any other part packs it into the value.
                label->setText(alertMessageArray()[0]);
                setChosen(0, alertMessageArray()[0]);
                Value tree = levelList(0);
                setLevelList(1, tree.isArray() && tree.count() > chinaIndex ? orNull(tree.at(chinaIndex).get("Children")) : Value::null());
                label->setTextColor(isNullEntry ? QXColorMaker::gray171717WithAlpha(1) : valueColor);
            }
        } else if (part <= 3) {
            if (present) {
                label->setText(text);
                setChosen(part, text);
                // Finds the list for the next row. A name that was typed freely and is not in the
                // tree ends the picking at this level.
                setLevelList(part + 1, findAddressArrayWhitName(text, levelList(part)));
                label->setTextColor(valueColor);
            } else {
                if (enabled)
                    label->setText(placeholderOf(part));
                setChosen(part, {});
                // Without a name here, the level below has nothing to choose from; its button then
                // asks for this level first.
                setLevelList(part + 1, Value::null());
                label->setTextColor(placeholderColor);
            }
        } else if (part <= 5) {
            label->setText(present ? text : (enabled ? placeholderOf(part) : std::string()));
            setChosen(part, text);
            label->setTextColor(present ? valueColor : placeholderColor);
        } else {
            bool isLatitude = part == latitudePart;
            if (present) {
                // The sign becomes a direction mark: a latitude of "-33.8" shows as "纬度：33.8 S"
                // and a longitude of "151.2" as "经度：151.2 E".
                bool negative = text.find('-') != std::string::npos;
                std::string number = negative ? replaceAll(text, "-", "") : text;
                std::string mark = isLatitude ? (negative ? " S" : " N") : (negative ? " W" : " E");
                label->setText((isLatitude ? "纬度：" : "经度：") + number + mark);
                label->setTextColor(valueColor);
            } else {
                label->setText(enabled ? placeholderOf(part) : std::string());
                label->setTextColor(placeholderColor);
            }
            // Keeps the signed text as it came, because the panel and the packed value need the
            // number without prefix and direction mark.
            setChosen(part, text);
        }
        // Comes last, so that a read-only field is grey even where it was modified.
        if (!enabled)
            label->setTextColor(placeholderColor);
        y += rowHeight;
    }
}

void QXFormAddressFieldCell::onImageViewClicked(QXImageView& sender)
{
    auto field = fieldModel();
    if (field && field->isEnable())
        showTalkerViewSelectWithTag(sender.tag());
}

// Opens the picker for one region level. Nothing happens without a field or panel, for a level
// outside 0 to 3, or while the panel is busy.
void QXFormAddressFieldCell::showTalkerViewSelectWithTag(int level)
{
    auto field = fieldModel();
    auto panel = m_talkerView.lock();
    if (!field || !panel || level < 0 || level >= levelCount || panel->isBusy())
        return;
    Value list = levelList(level);
    // The message names the likeliest cause first: a country other than the default, then a
    // missing choice one level up. Level 2 without a list, for instance, asks for "省份".
    if (!list.isArray()) {
        std::string message;
        if (chosen(0) != alertMessageArray()[0])
            message = "抱歉！目前只有国家为\"中国\"才有更多选择";
        else if (level > 0)
            message = "抱歉！没有更多选择，请尝试先选择\"" + alertMessageArray()[static_cast<size_t>(level - 1)] + "\"";
        else
            message = "抱歉！没有更多选择";
        QXProgressHUD::alertWithTitle(Value("无数据"), Value(message));
        return;
    }
    // Holds the whole list while the panel may show only search hits; clearing the search restores
    // it from here.
    m_currentDataSource = list;
    panel->setTalkerType(talkerTypePicker);
    panel->setDataSourceType(QXTalkerDataSourceType::Dictionaries);
    panel->setShowKey("Name");
    panel->setDataSource(list);
    // Opens the picker on the current choice; a typed name that is not in the list selects no row.
    std::string current = chosen(level);
    for (size_t i = 0; i < list.count(); ++i) {
        if (addressText(list.at(i).get("Name")) == current) {
            panel->setPickerViewSelectedRow(static_cast<int64_t>(i));
            break;
        }
    }

    auto weakSelf = qx::weakFrom(this);
    std::weak_ptr<QXTalkerView> weakPanel = panel;
    panel->setSearchBlock(qx::weakLambda(weakSelf, weakPanel, [](QXFormAddressFieldCell& self, QXTalkerView& panel, const std::string& search) {
        if (search.empty())
            return;
        // Filters the whole list and not the hits on show, so a changed search text can bring back
        // options that the previous one removed.
        panel.setDataSource(QXFormSelectFieldCell::filterOptions(self.m_currentDataSource, "Name", search));
    }));
    panel->setSearchBarCleanBlock(qx::weakLambda(weakSelf, weakPanel, [](QXFormAddressFieldCell& self, QXTalkerView& panel) {
        panel.setDataSource(self.m_currentDataSource);
    }));
    panel->setPickerViewSelectedBlock(qx::weakLambda(this, [level](QXFormAddressFieldCell& self, const Value& node) {
        if (!self.fieldModel())
            return;
        std::string name = addressText(node.get("Name"));
        auto& label = self.m_labelsArray[static_cast<size_t>(level)];
        // The country is always taken, so that the "中国" shown by default is stored when picked.
        if (name == label->text() && level != 0)
            return;
        label->setText(name);
        label->setTextColor(QXColorMaker::orangeFF5E5EWithAlpha(1));
        self.setChosen(level, name);
        // The district is the last level with a picker, so it prepares no further list.
        if (level < 3)
            self.setLevelList(level + 1, findAddressArrayWhitName(name, self.levelList(level)));
        // The later parts must be emptied before packing, or the old city and district would be
        // stored under the new region.
        self.removeAddressAfterIndex(level);
        self.packageAdrressMessage();
    }));
    // Set before the panel appears, since the base cell scrolls its table only while it counts as
    // editing.
    setIsEditing(true);
    panel->showTalkerView();
}

void QXFormAddressFieldCell::onLabelViewClicked(QXLabel& sender)
{
    auto field = fieldModel();
    if (field && field->isEnable())
        showTalkerViewInputWithTag(sender.tag());
}

// Opens the panel for typing one part. Unlike the picker it serves all eight parts and needs no
// region list.
void QXFormAddressFieldCell::showTalkerViewInputWithTag(int part)
{
    auto field = fieldModel();
    auto panel = m_talkerView.lock();
    if (!field || !panel || part < 0 || part >= partCount || panel->isBusy())
        return;
    if (part <= detailPart) {
        panel->setTalkerType(talkerTypeTextView);
    } else {
        panel->setTalkerType(talkerTypeTextField);
        panel->setKeyBoardType(KeyboardType::NumbersAndPunctuation);
    }
    // Starts from the chosen text and not from the label, which may hold a placeholder or a
    // coordinate with its direction mark.
    panel->setInputedString(chosen(part));
    panel->setPlaceholder("请输入" + alertMessageArray()[static_cast<size_t>(part)]);
    panel->setInputDoneBlock(qx::weakLambda(this, [part](QXFormAddressFieldCell& self, const std::string& typed) {
        if (!self.fieldModel())
            return;
        std::string text = sanitizedPart(part, typed);
        auto& label = self.m_labelsArray[static_cast<size_t>(part)];
        if (text == label->text())
            return;
        // The coordinate rows show a prefix and a direction mark that the binding builds, so the
        // raw number is not written into them here.
        if (part < latitudePart) {
            label->setText(text);
            label->setTextColor(QXColorMaker::orangeFF5E5EWithAlpha(1));
        }
        self.setChosen(part, text);
        // A typed coordinate must displace the stored pair, because packing prefers the kept one
        // as long as it exists.
        if (part >= latitudePart)
            self.m_keptCoordinates.reset();
        // A typed name that exactly matches a region opens its children for picking, just as a
        // picked one does; any other name leaves the next level without a list.
        if (part < 3)
            self.setLevelList(part + 1, findAddressArrayWhitName(text, self.levelList(part)));
        self.removeAddressAfterIndex(part);
        self.packageAdrressMessage();
    }));
    setIsEditing(true);
    panel->showTalkerView();
}

// Marks the filled rows as changed and, for parts 0 to 3 only, empties everything below. With part
// 1 the parts 2 to 7 are emptied and the list of level 3 is dropped, while the list of level 2,
// which the caller has just set, stays.
void QXFormAddressFieldCell::removeAddressAfterIndex(int part)
{
    for (auto& label : m_labelsArray) {
        if (label->text().find("请输入") == std::string::npos)
            label->setTextColor(QXColorMaker::orangeFF5E5EWithAlpha(1));
    }
    if (part < 0 || part > 3)
        return;
    // Otherwise the point of the old region would be packed with the new one.
    m_keptCoordinates.reset();
    for (int later = part + 1; later < partCount; ++later) {
        setChosen(later, {});
        auto& label = m_labelsArray[static_cast<size_t>(later)];
        label->setText(placeholderOf(later));
        label->setTextColor(QXColorMaker::grayA3A3A3WithAlpha(1));
        if (later <= 2)
            setLevelList(later + 1, Value::null());
    }
}

// Each of the first six parts is followed by a bar even when empty, so the positions never shift:
// a country, province and city alone give "中国|广东省|深圳市||||,".
void QXFormAddressFieldCell::packageAdrressMessage()
{
    auto field = fieldModel();
    if (!field)
        return;
    std::string value;
    for (int part = 0; part <= 5; ++part)
        value += sanitizedPart(part, chosen(part)) + "|";
    // The kept pair is only trimmed, since sanitizing would turn the comma between its two numbers
    // into a full-width one.
    if (m_keptCoordinates)
        value += trimmed(*m_keptCoordinates);
    else
        value += sanitizedPart(latitudePart, chosen(latitudePart)) + "," + sanitizedPart(longitudePart, chosen(longitudePart));
    // The further parts bring their own leading bar, so they are appended without a separator.
    field->setValue(Value(value + m_keptFurtherParts));
}

// Opens for a read-only field too, unlike the other taps; the map screen is told through the last
// argument whether the field may be edited.
void QXFormAddressFieldCell::mapLocate()
{
    auto field = fieldModel();
    if (!field || !QXCommonUtil::checkLocationServicesAuthStatus())
        return;
    auto current = QXSessionState::shared().currentViewController();
    if (!current)
        return;
    std::weak_ptr<QXFormFieldCellModel> weakField = field;
    // The callback is tied to the field and not to the cell, which may show another field by the
    // time a place is chosen.
    QXScreenRegistry::openAddressMap(*current, field->caption(), field->value(), qx::weakLambda(weakField, [](QXFormFieldCellModel& field, const Value& addressValue) {
        // The map may stay open while the field becomes read-only; a field that may not be edited
        // now takes nothing from it.
        if (!field.isEnable())
            return;
        field.setValue(addressValue);
    }),
        field->isEnable());
}
