#include "workflow/QXWFListCellModel.h"

#include "attachments/QXDataServiceAttachments.h"

void QXWFListCellModel::initWithDicData(const qx::Value& dic)
{
    QXBaseModel::initWithDicData(dic);
    m_todoListHeight = defaultTodoListHeight;
}

void QXWFListCellModel::getCreatorPortraitImageWithWidth(double width, std::function<void()> finishedBlock)
{
    QXDataServiceAttachments::getUserPortraitImageWithUserName(m_creatorName, m_creator, width,
        [slot = m_creatorPortraitImage, finishedBlock](const qx::Image& image, bool) {
            *slot = image;
            if (finishedBlock)
                finishedBlock();
        });
}

const QXModelFieldTable& QXWFListCellModel::fieldTable() const
{
    using T = QXWFListCellModel;
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXWFListCellModel");
        t.object<T>("Id", &T::m_Id)
            .object<T>("WFTplId", &T::m_WFTplId)
            .object<T>("WFTplName", &T::m_WFTplName)
            .object<T>("creator", &T::m_creator)
            .object<T>("creatorName", &T::m_creatorName)
            .object<T>("status", &T::m_status)
            .object<T>("preNodeName", &T::m_preNodeName)
            .object<T>("preNodeIsStartNode", &T::m_preNodeIsStartNode)
            .object<T>("currentNodeName", &T::m_currentNodeName)
            .object<T>("isImportant", &T::m_isImportant)
            .object<T>("isUrgent", &T::m_isUrgent)
            .object<T>("msgTotal", &T::m_msgTotal)
            .object<T>("hasNewMsg", &T::m_hasNewMsg)
            .number<T>("todoListHeight", &T::m_todoListHeight);
        return t;
    }();
    return table;
}
