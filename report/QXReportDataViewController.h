#pragma once

#include "net/QXRoleActionModel.h"
#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <string>

// The portrait report screen: the paged grid of one report template. Its opener sets the title and the fields below before showing it.
class QXReportDataViewController : public qx::ViewController {
public:
    std::string className() const override { return "QXReportDataViewController"; }

    void viewDidLoad() override;

    const qx::Value& reportTplId() const { return m_reportTplId; }
    void setReportTplId(qx::Value value) { m_reportTplId = std::move(value); }
    bool enableCreateAndDelete() const { return m_enableCreateAndDelete; }
    void setEnableCreateAndDelete(bool value) { m_enableCreateAndDelete = value; }
    const qx::Value& objTplId() const { return m_objTplId; }
    void setObjTplId(qx::Value value) { m_objTplId = std::move(value); }
    const qx::Value& objTplName() const { return m_objTplName; }
    void setObjTplName(qx::Value value) { m_objTplName = std::move(value); }
    int64_t createObjType() const { return m_createObjType; }
    void setCreateObjType(int64_t value) { m_createObjType = value; }
    const std::shared_ptr<QXRoleActionModel>& objRoleActionModel() const { return m_objRoleActionModel; }
    void setObjRoleActionModel(std::shared_ptr<QXRoleActionModel> value) { m_objRoleActionModel = std::move(value); }
    const qx::Value& reportInstanceId() const { return m_reportInstanceId; }
    void setReportInstanceId(qx::Value value) { m_reportInstanceId = std::move(value); }
    const qx::Value& queryString() const { return m_queryString; }
    void setQueryString(qx::Value value) { m_queryString = std::move(value); }

private:
    qx::Value m_reportTplId;
    bool m_enableCreateAndDelete { false };
    qx::Value m_objTplId;
    qx::Value m_objTplName;
    int64_t m_createObjType { 0 };
    std::shared_ptr<QXRoleActionModel> m_objRoleActionModel;
    qx::Value m_reportInstanceId;
    qx::Value m_queryString;
};
