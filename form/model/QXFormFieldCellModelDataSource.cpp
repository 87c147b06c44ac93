/*
 * Fills a field's option list, either from bar-separated text held by the field or from a server
 * request chosen by the data source kind. loadDataSourceWithQueryKey decides the path: a local
 * list is split at once by countSimpleDataSource, while the other kinds build a parameter
 * dictionary and share one request at the end. The answer's rows pass through
 * packageRealDataSourceWithDataSource, which gives them a text and, for check boxes and radios, a
 * height, before setRealDataSource stores them. A load serial kept in the field ties each answer
 * to its request, so an answer overtaken by a later request never replaces the list.
 */
#include "form/model/QXFormFieldCellModel.h"

#include "foundation/QXCommonUtil.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXServerNotices.h"
#include "platform/base/Regex.h"
#include "platform/runtime/WeakCallback.h"

using qx::Value;

namespace {

// The record id at the end of an option name written with "withId": "报表A{42}" gives "42".
Value idFromBraces(const Value& value)
{
    std::string text = value.description();
    auto match = qx::Regex("\\{(.*?)\\}$").firstMatch(text);
    if (!match)
        return Value();
    // The match still includes the braces, so they are stripped here. A name without an id at its
    // end has already returned a none value, which the loader tests before it asks the server.
    return Value(qx::Regex("[{}]").replaceAll(match->text(), ""));
}

} // namespace

// Cuts m_dataSource at each bar into options that hold just a text. Empty pieces are kept, so
// "a|b|" gives "a", "b" and "". Without a source the present list stays as it is.
void QXFormFieldCellModel::countSimpleDataSource()
{
    if (!QXCommonUtil::checkNotNull(m_dataSource))
        return;
    std::string text = m_dataSource.stringValue();
    Value options = Value::array();
    size_t start = 0;
    while (true) {
        auto bar = text.find('|', start);
        options.append(Value::dictionary({ { "text", text.substr(start, bar == std::string::npos ? std::string::npos : bar - start) } }));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    setRealDataSource(options);
}

// Turns server rows into options by adding a "text" key to a copy of each row, so the row's other
// keys stay available. Rows that are no dictionaries or have no name are dropped and add nothing
// to the height. For check boxes and radios it also sizes the cell as a side effect.
Value QXFormFieldCellModel::packageRealDataSourceWithDataSource(const Value& rows)
{
    if (!rows.isArray() || rows.empty())
        return Value();
    bool isWarehouse = dataSourceKind() == QXDataSourceType::Warehouses;
    bool isChoice = controlType() == QXControlTypeCheckBoxes || controlType() == QXControlTypeRadio;
    // Width left for an option's text after the caption's quarter and a fixed 55.5: a screen of
    // 375 leaves 375 - 93.75 - 55.5 = 225.75.
    double width = screenWidth() - screenWidth() * 2.5 / 10 - 55.5;
    double total = 5;
    Value options = Value::array();
    for (auto& row : rows.items()) {
        if (!row.isDictionary())
            continue;
        Value option = row.copy();
        Value name = row.get(isWarehouse ? "WareHouseName" : "Name");
        if (name.isNoneOrNull() || name.stringValue().empty())
            continue;
        option.set("text", name);
        if (isChoice) {
            // The total grows by the option's height plus a gap of 5. A text 34 high makes an
            // option of 40 and adds 45; a text of 20 or less makes one of 22 and adds 27.
            double height = textHeight(name, width);
            if (height > 20) {
                option.set("height", static_cast<double>(static_cast<float>(height + 6)));
                total += height + 11;
            } else {
                option.set("height", 22.0);
                total += 27;
            }
        }
        options.append(option);
    }
    if (isChoice)
        storeHeightIfChanged(std::max(total, m_captionHeight));
    return options;
}

// Loads the options for the field's kind and reports through whileComplete, which may be empty.
// Local lists and the early exits report before this method returns; the rest report when the
// request is answered. The query key is used by FilteredList alone.
void QXFormFieldCellModel::loadDataSourceWithQueryKey(const Value& queryKey, DoneBlock whileComplete)
{
    auto complete = [whileComplete](const QXOutcome& outcome) {
        if (whileComplete)
            whileComplete(outcome);
    };
    auto kind = dataSourceKind();
    if (!kind) {
        QXServerNotices::alertWithTitle("未指定数据源，请检查您的设置");
        complete(QXOutcome::stoppedByCheck());
        return;
    }
    Value params = Value::dictionary();
    switch (*kind) {
    case QXDataSourceType::LocalList:
        countSimpleDataSource();
        complete(QXOutcome::succeeded());
        return;
    case QXDataSourceType::DictionaryItems:
        params = Value::dictionary({ { "action", "getDictionaryDatas" }, { "typeId", m_dataSource } });
        break;
    case QXDataSourceType::FilteredList: {
        std::string condition;
        bool first = true;
        for (auto& id : m_dataSourceControllersArray.items()) {
            // The separator is written before the controller is looked up, so a field that is
            // missing or has no value still keeps its position: values 1, none and 3 give "1;;3".
            if (!first)
                condition += ";";
            first = false;
            auto controller = findControllerField(id.stringValue());
            if (controller && !controller->value().isNone())
                condition += controller->value().description();
        }
        params = Value::dictionary({ { "action", "getListDataSource" }, { "data", m_dataSource }, { "conditionValue", condition },
            { "query", queryKey.isNoneOrNull() ? std::string() : queryKey.stringValue() } });
        break;
    }
    // The four role kinds share one action. "type" set to "user" marks the two user kinds, and
    // "withId" tells the plain kinds from those with ids.
    case QXDataSourceType::RoleUsers:
        params = Value::dictionary({ { "action", "getPositionsByRoleId" }, { "roleId", m_dataSource }, { "withId", "false" }, { "type", "user" } });
        break;
    case QXDataSourceType::Warehouses:
        params = Value::dictionary({ { "action", "getWareHouses" } });
        break;
    case QXDataSourceType::FormTemplates:
        params = Value::dictionary({ { "action", "getActiveFormTpls" }, { "withId", "true" } });
        break;
    case QXDataSourceType::ReportTemplates:
        params = Value::dictionary({ { "action", "getReportActiveTemplates" }, { "withId", "true" } });
        break;
    case QXDataSourceType::Roles:
        params = Value::dictionary({ { "action", "getRoles" }, { "withId", "true" } });
        break;
    case QXDataSourceType::RoleUsersWithIds:
        params = Value::dictionary({ { "action", "getPositionsByRoleId" }, { "roleId", m_dataSource }, { "withId", "true" }, { "type", "user" } });
        break;
    case QXDataSourceType::RolePositions:
        params = Value::dictionary({ { "action", "getPositionsByRoleId" }, { "roleId", m_dataSource }, { "withId", "false" } });
        break;
    case QXDataSourceType::RolePositionsWithIds:
        params = Value::dictionary({ { "action", "getPositionsByRoleId" }, { "roleId", m_dataSource }, { "withId", "true" } });
        break;
    // These kinds depend on another field: the id at the end of that field's value becomes a
    // request parameter, so "报表A{42}" sends 42.
    case QXDataSourceType::ReportCharts:
    case QXDataSourceType::EntityFields:
    case QXDataSourceType::SubEntityForms:
    case QXDataSourceType::ReportRows: {
        auto controller = findControllerField(m_passiveDataSourceController.stringValue());
        // Nothing chosen in the controlling field is a normal state, not an error: the load
        // reports success and leaves the present list untouched.
        if (!controller || !QXCommonUtil::checkNotNull(controller->value())) {
            complete(QXOutcome::succeeded());
            return;
        }
        // A controlling value without an id in braces names no record: there is nothing to ask for.
        Value id = idFromBraces(controller->value());
        if (!QXCommonUtil::checkNotNull(id)) {
            complete(QXOutcome::succeeded());
            return;
        }
        if (kind == QXDataSourceType::ReportCharts)
            params = Value::dictionary({ { "action", "getGraphConfigurationsByReportTemplateId" }, { "reportTplId", id }, { "withId", "true" } });
        else if (kind == QXDataSourceType::EntityFields)
            params = Value::dictionary({ { "action", "getListEntityField" }, { "range", "all" }, { "entityId", id }, { "withId", "true" } });
        else if (kind == QXDataSourceType::SubEntityForms)
            params = Value::dictionary({ { "action", "getListSubEntityForm" }, { "entityId", id }, { "withId", "true" } });
        else
            params = Value::dictionary({ { "action", "getListReportData" }, { "reportTplId", id }, { "withId", "true" } });
        break;
    }
    }

    // Taken just before sending. If this load gets 4 and another starts before its answer, the
    // field holds 5, and the answer to 4 no longer matches.
    uint64_t serial = ++m_dataSourceLoadSerial;
    std::weak_ptr<QXFormFieldCellModel> weakSelf = weak_from_this();
    auto isCurrent = qx::weakLambda(this, [serial](QXFormFieldCellModel& self) {
        return self.m_dataSourceLoadSerial == serial;
    });
    QXInternetConnecter::requestWithBaseUrl(
        QXInternetConnecter::sessionDataEndpoint(), params,
        qx::weakOrNull(weakSelf, [isCurrent, complete, kind](const std::shared_ptr<QXFormFieldCellModel>& self, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
            // Failure is tested before self, because the outcome can be reported even when the
            // field is gone. Only a refused warehouse request shows its message here; other
            // failures are left to the completion.
            if (!outcome.success()) {
                if (kind == QXDataSourceType::Warehouses && outcome.wasRefused())
                    QXServerNotices::alertWithTitle(outcome.message().stringValue());
                complete(outcome);
                return;
            }
            // A later load has taken this one's place, or the field is gone: this answer is of no use.
            if (!self || !isCurrent()) {
                complete(QXOutcome::failed());
                return;
            }
            Value options = self->packageRealDataSourceWithDataSource(answer.envelope->data());
            self->setRealDataSource(options);
            // Having no warehouses still counts as a successful load; the alert just tells the
            // user why there is nothing to choose.
            if (kind == QXDataSourceType::Warehouses && options.empty())
                QXServerNotices::alertWithTitle("还没有仓库，请到仓库管理中添加");
            complete(QXOutcome::succeeded());
        }));
}
