#pragma once

class QXReportDataProcessor;

// Tells the user, in a one-button alert, which conditions of the query the processor was given its
// report could not take (`QXReportDataProcessor::leftOutConditions`), so that rows shown under a
// saved query's name that the query would not have held are not taken for its result. Each is told
// once; nothing shows when none were left out.
void showLeftOutConditionsAlert(QXReportDataProcessor&);
