/*
 * Registers the editing flag, height and separator flag by name in one table, built on first call
 * and shared by every row.
 */
#include "me/QXUserMessageModel.h"

const QXModelFieldTable& QXUserMessageModel::fieldTable() const
{
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXUserMessageModel");
        t.flag("isEditing", &QXUserMessageModel::m_isEditing)
            .number("height", &QXUserMessageModel::m_height)
            .flag("isForSeparator", &QXUserMessageModel::m_isForSeparator);
        return t;
    }();
    return table;
}
