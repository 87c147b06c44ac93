#pragma once

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct QXConditionFields;
class QXFormFieldCellModel;
class QXFormTemplateModel;
class QXTalkerView;

// The advanced query of an instance list: four fixed conditions (creator, creation time from and to,
// status) and any searchable field of the template, each a form field cell, so values are typed and
// picked as in a form. The search button hands the filled conditions to the list as an array of
// ListQueryCondition dictionaries and closes the screen.
class QXFormListHighQueryViewController : public qx::ViewController {
public:
    using QueryBlock = std::function<void(const qx::Value& conditions)>;

    QXFormListHighQueryViewController();
    ~QXFormListHighQueryViewController() override;

    std::string className() const override { return "QXFormListHighQueryViewController"; }

    const qx::Value& formTplId() const { return m_formTplId; }
    void setFormTplId(qx::Value value) { m_formTplId = std::move(value); }
    const QueryBlock& queryBlcok() const { return m_queryBlcok; }
    void setQueryBlcok(QueryBlock block) { m_queryBlcok = std::move(block); }
    // The list processor's prepared fields, which outlive this screen; held weakly.
    std::shared_ptr<QXConditionFields> conditionFieldsDic() const { return m_conditionFieldsDic.lock(); }
    void setConditionFieldsDic(const std::shared_ptr<QXConditionFields>& fields) { m_conditionFieldsDic = fields; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void downloadFormTemplate();
    // Builds the offered fields from the template: main fields first, then the fields of every
    // sub-form. A name taken already gets a number, so no field hides another.
    static std::shared_ptr<QXConditionFields> prepareWillBeAddedFieldsSource(const QXFormTemplateModel&);
    void addConditions();
    void addConditionWithName(const std::string& name);
    void searchFormList();
    // The conditions of the rows in table order; an empty list when nothing was filled in.
    qx::Value getQueryData() const;
    void resetDefaultRows();

    const std::vector<std::shared_ptr<QXFormFieldCellModel>>& dataSourceArray() const { return m_dataSourceArray; }
    const std::vector<std::string>& conditionNameArray() const { return m_conditionNameArray; }
    const std::shared_ptr<QXFormTemplateModel>& templateModel() const { return m_templateModel; }

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;

private:
    // One row of the table and what it counts for when the query is built.
    enum class RowKind { Plain, RangeStart, RangeEnd, Status };
    struct Row {
        std::shared_ptr<QXFormFieldCellModel> field;
        RowKind kind { RowKind::Plain };
    };
    void rebuildDataSourceArray();
    void publishConditionFields(const std::shared_ptr<QXConditionFields>&);
    void reloadTable();

    qx::Value m_formTplId;
    QueryBlock m_queryBlcok;
    std::weak_ptr<QXConditionFields> m_conditionFieldsDic;
    std::vector<std::string> m_conditionNameArray;
    std::shared_ptr<QXFormTemplateModel> m_templateModel;
    std::weak_ptr<QXTalkerView> m_talkerView;
    std::vector<Row> m_rows;
    std::vector<std::shared_ptr<QXFormFieldCellModel>> m_dataSourceArray;
};
