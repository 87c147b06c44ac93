/*
 * Turns one row dictionary into a list record that is ready to draw. The base class reads the
 * dictionary, then the details markup is built, and the heights are measured last because they
 * depend on that text. The creator's portrait is not part of this: it is fetched on request and
 * arrives later, in a slot the callback shares with the record.
 */
#include "form/ui/QXFormListCellModel.h"

#include "attachments/QXDataServiceAttachments.h"
#include "foundation/QXCommonUtil.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/StyleBook.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Screen.h"

using qx::Value;

namespace {

// Turns "2020/01/02 10:00" into "2020-01-02 10:00". An absent time gives an empty text, so its
// caption stands alone.
std::string dashedTime(const Value& time)
{
    std::string text = time.isNoneOrNull() ? std::string() : time.stringValue();
    for (auto& c : text) {
        if (c == '/')
            c = '-';
    }
    return qx::StyleBook::escapeMarkup(text);
}

// The shown text of the details, without tags: what the row's height is measured on.
std::string plainDetails(const std::string& markup)
{
    static const qx::StyleBook tags = [] {
        qx::StyleBook book;
        book.setStyle("T", {});
        book.setStyle("R", {});
        return book;
    }();
    return tags.attributedStringFromMarkup(markup).string();
}

} // namespace

bool QXFormListCellModel::flagIsSet(const Value& value)
{
    if (!QXCommonUtil::checkNotNull(value))
        return false;
    return value.boolValue();
}

std::string QXFormListCellModel::lastNamePart(const Value& name)
{
    if (name.isNoneOrNull())
        return {};
    std::string text = name.stringValue();
    // "a-b-c" gives "c", a name without a dash comes back whole, and a name ending in a dash gives
    // the empty text.
    auto dash = text.rfind('-');
    return dash == std::string::npos ? text : text.substr(dash + 1);
}

std::string QXFormListCellModel::makeDetails() const
{
    std::string details = "<T>状态:</T> ";
    if (flagIsSet(m_isValid))
        details += qx::StyleBook::escapeMarkup(QXCommonUtil::getLocalizedStringWithKey("valid"));
    else
        details += "<R>" + qx::StyleBook::escapeMarkup(QXCommonUtil::getLocalizedStringWithKey("inValid")) + "</R>";
    // The lock mark is appended after either state, so a row can read as valid or invalid and as
    // blocked at once.
    if (flagIsSet(m_isBlock))
        details += "<R>/" + qx::StyleBook::escapeMarkup(QXCommonUtil::getLocalizedStringWithKey("block")) + "</R>";
    details += "\n<T>创建者:</T> ";
    details += qx::StyleBook::escapeMarkup(lastNamePart(m_creatorName));
    details += "\n<T>创建时间:</T> " + dashedTime(m_createTime);
    details += "\n<T>最后修改人:</T> " + qx::StyleBook::escapeMarkup(lastNamePart(m_modifyByName));
    details += "\n<T>最后修改时间:</T> " + dashedTime(m_modifyTime);
    return details;
}

void QXFormListCellModel::initWithDicData(const Value& dic)
{
    QXBaseModel::initWithDicData(dic);
    // A row that is not a dictionary is replaced by an empty one, so after this call rowDic() can
    // be read as a dictionary.
    m_rowDic = dic.isDictionary() ? dic : Value::dictionary();
    m_isReaded = false;
    if (!QXCommonUtil::checkNotNull(m_details))
        m_details = Value(makeDetails());

    // Both texts are measured at this one width: a screen 375 points wide leaves 310.
    double width = qx::Screen::mainScreen().size().width - 65;
    m_cellHeight.titleHeight = QXCommonUtil::countSizeWithText(m_title, { width, qx::TextLayout::unbounded }, qx::Font::systemFontOfSize(14)).height + 5;
    // Measured without the tags, which would otherwise count as text and could add lines to the
    // height.
    m_cellHeight.detailsHeight = QXCommonUtil::countSizeWithText(Value(plainDetails(m_details.stringValue())), { width, qx::TextLayout::unbounded },
                                     qx::Font::systemFontOfSize(12))
                                     .height
        + 5;
    // With a title text of 17 and details of 72 the parts are 22 and 77, and the row is 22 + 77 +
    // 10 = 109.
    m_cellHeight.height = m_cellHeight.titleHeight + m_cellHeight.detailsHeight + 10;

    if (!QXCommonUtil::checkNotNull(m_title))
        m_title = Value("未填写标题");
}

void QXFormListCellModel::getCreatorPortraitImageWithWidth(double width, std::function<void()> finishedBlock)
{
    QXDataServiceAttachments::getUserPortraitImageWithUserName(m_creatorName, m_creator, width,
        [slot = m_creatorPortraitImage, finishedBlock](const qx::Image& image, const QXOutcome&) {
            *slot = image;
            // The outcome is not looked at: the image that came is stored and the block, if there
            // is one, runs after a failure too.
            if (finishedBlock)
                finishedBlock();
        });
}

const QXModelFieldTable& QXFormListCellModel::fieldTable() const
{
    using T = QXFormListCellModel;
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXFormListCellModel");
        t.object<T>("Id", &T::m_Id)
            .object<T>("title", &T::m_title)
            .object<T>("isValid", &T::m_isValid)
            .object<T>("isBlock", &T::m_isBlock)
            .object<T>("creator", &T::m_creator)
            .object<T>("creatorName", &T::m_creatorName)
            .object<T>("createTime", &T::m_createTime)
            .object<T>("modifyByName", &T::m_modifyByName)
            .object<T>("modifyTime", &T::m_modifyTime)
            .object<T>("status", &T::m_status)
            .object<T>("details", &T::m_details);
        return t;
    }();
    return table;
}
