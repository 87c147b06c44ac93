#pragma once

// The names of the notifications that reports post on the default centre, and the two workflow
// notifications that the report table hears: the workflow folder sits above reports, so those names
// are declared here and workflow/QXWorkflowNotifications.h names them again for its own code.
namespace QXReportNotifications {

// A report's data was saved (value: the server's data).
inline constexpr const char* reportDataSaveDone = "reportDataSaveDone";
// A row was put into (value "add") or taken from ("remove") the temporary folder.
inline constexpr const char* reportTempFolderChange = "reportTempFolderChange";
// The column choices of one processor, heard only by its own rows (the processor is the sender).
inline constexpr const char* hideReportField = "hideReportField";
inline constexpr const char* highlightReportField = "highlightReportField";
// A row's first picture arrived after the row was built (the row is the sender): views that show
// the row outside the report table lay themselves out again.
inline constexpr const char* reportLineFirstImageSet = "reportLineFirstImageSet";

// Posted by the workflow processor: an instance was submitted (value: its id), instances were deleted.
inline constexpr const char* wfDataSubmitDone = "WFDataSubmitDone";
inline constexpr const char* deleteWFInstance = "deleteWFInstance";

} // namespace QXReportNotifications
