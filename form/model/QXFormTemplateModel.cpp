/*
 * Stores a form template's rule tables and maps its members to their keys. Each table is held
 * either as JSON text or as a parsed map: the setters turn an absent one into the text "{}", and
 * parseRuleTables turns text into maps and stores them through the same setters.
 */
#include "form/model/QXFormTemplateModel.h"

using qx::Value;

namespace {

Value emptyTableWhenAbsent(Value value)
{
    if (value.isNoneOrNull())
        return Value("{}");
    return value;
}

Value parsedTable(const Value& table)
{
    // A table that is already a map passes through, so parsing a second time does no harm.
    if (!table.isString())
        return table;
    // Broken text such as "{a" gives none and becomes an empty map, while "{}" parses to an empty
    // map by itself.
    Value parsed = Value::fromJSON(table.asString());
    if (parsed.isNone())
        return Value::dictionary();
    return parsed;
}

} // namespace

void QXFormTemplateModel::setAppearanceHash(Value value) { m_appearanceHash = emptyTableWhenAbsent(std::move(value)); }
void QXFormTemplateModel::setAutoFillHash(Value value) { m_autoFillHash = emptyTableWhenAbsent(std::move(value)); }
void QXFormTemplateModel::setControlNameHash(Value value) { m_controlNameHash = emptyTableWhenAbsent(std::move(value)); }

void QXFormTemplateModel::setDataSourceHash(Value value)
{
    // Only a map needs the copy; text and absent values take the same path as in the other
    // setters.
    if (value.isDictionary()) {
        m_dataSourceHash = value.copy();
        return;
    }
    m_dataSourceHash = emptyTableWhenAbsent(std::move(value));
}

void QXFormTemplateModel::parseRuleTables()
{
    // rulesNeedParsing looks at the appearance table alone, so all four have to be parsed
    // together.
    setAppearanceHash(parsedTable(m_appearanceHash));
    setAutoFillHash(parsedTable(m_autoFillHash));
    setDataSourceHash(parsedTable(m_dataSourceHash));
    setControlNameHash(parsedTable(m_controlNameHash));
}

const QXModelFieldTable& QXFormTemplateModel::fieldTable() const
{
    using T = QXFormTemplateModel;
    // Built on the first call and shared by all instances. The rule tables use custom entries so
    // that decoding goes through their setters; a plain member entry would let a null table in.
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXFormTemplateModel");
        t.object<T>("action", &T::m_action)
            .object<T>("Id", &T::m_Id)
            .object<T>("parentId", &T::m_parentId)
            .object<T>("name", &T::m_name)
            .object<T>("status", &T::m_status)
            .object<T>("templateType", &T::m_templateType)
            .object<T>("creator", &T::m_creator)
            .object<T>("createTime", &T::m_createTime)
            .object<T>("version", &T::m_version)
            .object<T>("hasInstance", &T::m_hasInstance)
            .object<T>("creatorName", &T::m_creatorName)
            .custom<T>("appearanceHash", [](const T& r) { return r.m_appearanceHash; }, [](T& r, const Value& v) { r.setAppearanceHash(v); })
            .custom<T>("autoFillHash", [](const T& r) { return r.m_autoFillHash; }, [](T& r, const Value& v) { r.setAutoFillHash(v); })
            .custom<T>("dataSourceHash", [](const T& r) { return r.m_dataSourceHash; }, [](T& r, const Value& v) { r.setDataSourceHash(v); })
            .custom<T>("controlNameHash", [](const T& r) { return r.m_controlNameHash; }, [](T& r, const Value& v) { r.setControlNameHash(v); })
            .object<T>("subEntityForm", &T::m_subEntityForm)
            .object<T>("fields", &T::m_fields)
            .object<T>("C", &T::m_C)
            .object<T>("R", &T::m_R)
            .object<T>("U", &T::m_U)
            .object<T>("D", &T::m_D)
            .object<T>("SU", &T::m_SU)
            .object<T>("control", &T::m_control)
            .object<T>("veto", &T::m_veto)
            .object<T>("Export", &T::m_Export);
        return t;
    }();
    return table;
}
