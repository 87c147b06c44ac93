#pragma once

// The names of the notifications that the form model posts on the default centre. Observers in the
// form screens, attachments, reports, workflow and home include this header; no name is written out
// anywhere else.
namespace QXFormNotifications {

// A model changed a value, a visibility or a height: the tables that show models reload. Report rows
// and form cells post it too.
inline constexpr const char* reloadTableView = "ReloadTableView";
// A form instance was saved, submitted or deleted (no object).
inline constexpr const char* formDataSaveDone = "formDataSaveDone";
inline constexpr const char* formDataSubmitDone = "formDataSubmitDone";
inline constexpr const char* deleteFormInstance = "deleteFormInstance";
// A field's appearance rule shows or hides a field group; the value is {"groupName", "isHidde"}.
inline constexpr const char* hideFieldGroup = "HideFieldGroup";
// A form filled from a report's temporary folder was saved, and the folder emptied; the value is
// that report's template id.
inline constexpr const char* reportTempFolderCleared = "reportTempFolderCleared";

// The rule messages between field models. Each is posted under its kind followed by the sending and
// the receiving field's ids (the list field's id alone for saveSubFormDone), and the kind is also the
// message's name (QXPassiveMessageModel::messageName).
inline constexpr const char* saveSubFormDone = "saveSubFormDone";
inline constexpr const char* passiveAppearance = "PassiveAppearance";
inline constexpr const char* passiveDataSource = "PassiveDataSource";
inline constexpr const char* passiveAutoFill = "PassiveAutoFill";
inline constexpr const char* passiveAutoFillSummary = "PassiveAutoFillSummary";
inline constexpr const char* productPropertyChange = "ProductPropertyChange";

} // namespace QXFormNotifications
