/*
 * Hands a request for the query sheet or the query history to the opener registered for it. The
 * setters fill one shared pair of openers and the present methods read it through open(); a later
 * registration replaces the earlier one.
 */
#include "report/ReportQueryScreens.h"

#include "platform/base/Log.h"

namespace {

struct Openers {
    ReportQueryScreens::Opener sheet;
    ReportQueryScreens::Opener history;
};

Openers& openers()
{
    // Created on first use, so registering does not depend on the order in which source files
    // initialise their statics.
    static Openers shared;
    return shared;
}

bool open(const ReportQueryScreens::Opener& opener, const char* what, qx::ViewController& from,
    const std::shared_ptr<QXReportDataProcessor>& processor, std::function<void()> completion)
{
    if (!opener) {
        qx::Log::error(std::string("No screen is registered for the report ") + what + ".");
        // The completion is dropped without being run; the false result is what tells the caller.
        return false;
    }
    opener(from, processor, std::move(completion));
    return true;
}

} // namespace

void ReportQueryScreens::setFilterSheetOpener(Opener opener)
{
    openers().sheet = std::move(opener);
}

void ReportQueryScreens::setFilterHistoryOpener(Opener opener)
{
    openers().history = std::move(opener);
}

bool ReportQueryScreens::presentFilterSheet(qx::ViewController& from, const std::shared_ptr<QXReportDataProcessor>& processor,
    std::function<void()> completion)
{
    return open(openers().sheet, "query sheet", from, processor, std::move(completion));
}

bool ReportQueryScreens::presentFilterHistory(qx::ViewController& from, const std::shared_ptr<QXReportDataProcessor>& processor,
    std::function<void()> completion)
{
    return open(openers().history, "query history", from, processor, std::move(completion));
}
