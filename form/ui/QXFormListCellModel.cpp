#include "form/ui/QXFormListCellModel.h"

#include "attachments/QXDataServiceAttachments.h"

void QXFormListCellModel::initWithDicData(const qx::Value& dic)
{
    QXBaseModel::initWithDicData(dic);
    m_rowDic = dic.isDictionary() ? dic : qx::Value::dictionary();
}

void QXFormListCellModel::getCreatorPortraitImageWithWidth(double width, std::function<void()> finishedBlock)
{
    QXDataServiceAttachments::getUserPortraitImageWithUserName(m_creatorName, m_creator, width,
        [slot = m_creatorPortraitImage, finishedBlock](const qx::Image& image, bool) {
            *slot = image;
            if (finishedBlock)
                finishedBlock();
        });
}

const QXModelFieldTable& QXFormListCellModel::fieldTable() const
{
    using T = QXFormListCellModel;
    static const QXModelFieldTable table = [] {
        QXModelFieldTable t("QXFormListCellModel");
        t.object<T>("Id", &T::m_Id).object<T>("createTime", &T::m_createTime).object<T>("status", &T::m_status)
            .object<T>("creatorName", &T::m_creatorName)
            .object<T>("creator", &T::m_creator)
            .object<T>("title", &T::m_title);
        return t;
    }();
    return table;
}
