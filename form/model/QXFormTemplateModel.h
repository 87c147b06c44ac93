#pragma once

#include "foundation/QXBaseModel.h"

// A form template as the server sends it, or one sub-form entry of a template. The four rule tables
// arrive as JSON text and are parsed once when the template is packaged; their setters normalise an
// absent table to the text "{}".
class QXFormTemplateModel : public QXBaseModel {
public:
    const qx::Value& action() const { return m_action; }
    void setAction(qx::Value value) { m_action = std::move(value); }
    const qx::Value& Id() const { return m_Id; }
    void setId(qx::Value value) { m_Id = std::move(value); }
    const qx::Value& parentId() const { return m_parentId; }
    void setParentId(qx::Value value) { m_parentId = std::move(value); }
    const qx::Value& name() const { return m_name; }
    void setName(qx::Value value) { m_name = std::move(value); }
    const qx::Value& status() const { return m_status; }
    void setStatus(qx::Value value) { m_status = std::move(value); }
    const qx::Value& templateType() const { return m_templateType; }
    void setTemplateType(qx::Value value) { m_templateType = std::move(value); }
    const qx::Value& creator() const { return m_creator; }
    void setCreator(qx::Value value) { m_creator = std::move(value); }
    const qx::Value& createTime() const { return m_createTime; }
    void setCreateTime(qx::Value value) { m_createTime = std::move(value); }
    const qx::Value& version() const { return m_version; }
    void setVersion(qx::Value value) { m_version = std::move(value); }
    const qx::Value& hasInstance() const { return m_hasInstance; }
    void setHasInstance(qx::Value value) { m_hasInstance = std::move(value); }
    const qx::Value& creatorName() const { return m_creatorName; }
    void setCreatorName(qx::Value value) { m_creatorName = std::move(value); }

    const qx::Value& appearanceHash() const { return m_appearanceHash; }
    void setAppearanceHash(qx::Value);
    const qx::Value& autoFillHash() const { return m_autoFillHash; }
    void setAutoFillHash(qx::Value);
    // A map is copied, because the option-list rules add and remove entries at run time and must not
    // change the map the template was given.
    const qx::Value& dataSourceHash() const { return m_dataSourceHash; }
    void setDataSourceHash(qx::Value);
    const qx::Value& controlNameHash() const { return m_controlNameHash; }
    void setControlNameHash(qx::Value);

    const qx::Value& subEntityForm() const { return m_subEntityForm; }
    void setSubEntityForm(qx::Value value) { m_subEntityForm = std::move(value); }
    const qx::Value& fields() const { return m_fields; }
    void setFields(qx::Value value) { m_fields = std::move(value); }

    const qx::Value& C() const { return m_C; }
    void setC(qx::Value value) { m_C = std::move(value); }
    const qx::Value& R() const { return m_R; }
    void setR(qx::Value value) { m_R = std::move(value); }
    const qx::Value& U() const { return m_U; }
    void setU(qx::Value value) { m_U = std::move(value); }
    const qx::Value& D() const { return m_D; }
    void setD(qx::Value value) { m_D = std::move(value); }
    const qx::Value& SU() const { return m_SU; }
    void setSU(qx::Value value) { m_SU = std::move(value); }
    const qx::Value& control() const { return m_control; }
    void setControl(qx::Value value) { m_control = std::move(value); }
    const qx::Value& veto() const { return m_veto; }
    void setVeto(qx::Value value) { m_veto = std::move(value); }
    const qx::Value& Export() const { return m_Export; }
    void setExport(qx::Value value) { m_Export = std::move(value); }

    // Whether the rule tables are still JSON text, as a template from the server or the cache has them.
    bool rulesNeedParsing() const { return m_appearanceHash.isString(); }
    // Parses the four rule tables from JSON text and stores them back through their setters. A table
    // that does not parse becomes an empty map.
    void parseRuleTables();

    const QXModelFieldTable& fieldTable() const override;

private:
    qx::Value m_action;
    qx::Value m_Id;
    qx::Value m_parentId;
    qx::Value m_name;
    qx::Value m_status;
    qx::Value m_templateType;
    qx::Value m_creator;
    qx::Value m_createTime;
    qx::Value m_version;
    qx::Value m_hasInstance;
    qx::Value m_creatorName;
    qx::Value m_appearanceHash { "{}" };
    qx::Value m_autoFillHash { "{}" };
    qx::Value m_dataSourceHash { "{}" };
    qx::Value m_controlNameHash { "{}" };
    qx::Value m_subEntityForm;
    qx::Value m_fields;
    qx::Value m_C;
    qx::Value m_R;
    qx::Value m_U;
    qx::Value m_D;
    qx::Value m_SU;
    qx::Value m_control;
    qx::Value m_veto;
    qx::Value m_Export;
};
