#pragma once

#include "foundation/QXBaseModel.h"
#include "platform/base/Subscription.h"

#include <cstdint>
#include <memory>
#include <vector>

class QXFormFieldCellModel;

// A titled group of fields on the form screen. Every group listens for "HideFieldGroup", by which an
// appearance rule hides or shows a whole group by its name.
class QXFormDataGroupModel : public QXBaseModel {
public:
    QXFormDataGroupModel();
    // Stops listening and takes its fields out of the form's shared maps.
    ~QXFormDataGroupModel() override;

    const qx::Value& groupName() const { return m_groupName; }
    void setGroupName(qx::Value value) { m_groupName = std::move(value); }
    std::vector<std::shared_ptr<QXFormFieldCellModel>>& fieldsArray() { return m_fieldsArray; }
    const std::vector<std::shared_ptr<QXFormFieldCellModel>>& fieldsArray() const { return m_fieldsArray; }
    bool isfold() const { return m_isfold; }
    void setIsfold(bool value) { m_isfold = value; }
    bool isHidde() const { return m_isHidde; }
    void setIsHidde(bool value) { m_isHidde = value; }

    // The notification's object is {"groupName", "isHidde"}.
    void onGroupHideChange(const qx::Value& object);

    const QXModelFieldTable& fieldTable() const override;

private:
    qx::Value m_groupName;
    std::vector<std::shared_ptr<QXFormFieldCellModel>> m_fieldsArray;
    bool m_isfold { false };
    bool m_isHidde { false };
    qx::Subscription m_observer;
};
