#pragma once

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <string>

// The chart of one graph of a report. Its opener sets the title and the fields below before showing it.
class QXReportChartViewController : public qx::ViewController {
public:
    std::string className() const override { return "QXReportChartViewController"; }

    void viewDidLoad() override;

    const qx::Value& reportTplId() const { return m_reportTplId; }
    void setReportTplId(qx::Value value) { m_reportTplId = std::move(value); }
    const qx::Value& reportInstanceId() const { return m_reportInstanceId; }
    void setReportInstanceId(qx::Value value) { m_reportInstanceId = std::move(value); }
    const qx::Value& queryString() const { return m_queryString; }
    void setQueryString(qx::Value value) { m_queryString = std::move(value); }
    const qx::Value& graphId() const { return m_graphId; }
    void setGraphId(qx::Value value) { m_graphId = std::move(value); }

private:
    qx::Value m_reportTplId;
    qx::Value m_reportInstanceId;
    qx::Value m_queryString;
    qx::Value m_graphId;
};
