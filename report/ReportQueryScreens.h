#pragma once

#include <functional>
#include <memory>

namespace qx {
class ViewController;
}
class QXReportDataProcessor;

// The entries through which the report views open the query sheet and the query history screen,
// which the query panel's code fills when it installs itself. An entry that nobody filled opens
// nothing: the attempt is logged and the caller hears false.
class ReportQueryScreens {
public:
    // Presents the screen for the processor from the screen, animated; the completion runs once it
    // is up.
    using Opener = std::function<void(qx::ViewController& from, const std::shared_ptr<QXReportDataProcessor>&, std::function<void()> completion)>;

    ReportQueryScreens() = delete;

    static void setFilterSheetOpener(Opener);
    static void setFilterHistoryOpener(Opener);

    // The query sheet ("查询").
    static bool presentFilterSheet(qx::ViewController& from, const std::shared_ptr<QXReportDataProcessor>&,
        std::function<void()> completion = nullptr);
    // The query history screen ("查询历史").
    static bool presentFilterHistory(qx::ViewController& from, const std::shared_ptr<QXReportDataProcessor>&,
        std::function<void()> completion = nullptr);
};
