/*
 * Moves a processor's pending message into an alert; the message is taken, so a repeated call
 * finds none.
 */
#include "report/ReportLeftOutConditionsAlert.h"

#include "foundation/QXProgressHUD.h"
#include "report/model/QXReportDataProcessor.h"

void showLeftOutConditionsAlert(QXReportDataProcessor& processor)
{
    if (auto message = processor.takeLeftOutConditionsMessage())
        QXProgressHUD::alertWithTitle(qx::Value(QXReportDataProcessor::leftOutConditionsTitle), qx::Value(*message));
}
