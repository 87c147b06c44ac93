/*
 * Binds a row's stored fields to their names for the base model, in one table built on the first
 * call and shared by all rows; the selector, a member pointer, stays out.
 */
#include "me/QXMeListDataModel.h"

const QXModelFieldTable& QXMeListDataModel::fieldTable() const
{
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXMeListDataModel");
        t.object("title", &QXMeListDataModel::m_title)
            .object("imageName", &QXMeListDataModel::m_imageName)
            .flag("isForSeparator", &QXMeListDataModel::m_isForSeparator)
            .number("height", &QXMeListDataModel::m_height)
            .flag("lastInGroup", &QXMeListDataModel::m_lastInGroup)
            .flag("showDetails", &QXMeListDataModel::m_showDetails);
        return t;
    }();
    return table;
}
