#pragma once

#include "platform/base/Value.h"

#include <functional>
#include <memory>
#include <string>

class QXFormDataProcessor;
class QXFormFieldCellModel;
namespace qx {
class ViewController;
class ZBarReaderDelegate;
}

// The screens that a folder opens in a later folder. A feature may include only the folders below
// it, yet a report row opens a workflow instance, a form cell the address map of attendance and
// any screen the user page of me/. The earlier folder asks this registry, one operation per kind
// of screen taking the ids it has; the folder that owns the screen (or the application, which sees
// every folder) registers how that screen is made and shown at start-up.
//
// An entry that nobody registered opens nothing: the attempt is logged as an error and the caller
// gets NotAvailable, so it can tell the user instead of waiting for a screen.
//
// The form processor and the field model pass through the report pick entry as they are; this
// folder only names them and never looks inside.
//
// Class operations only, on the main thread.
class QXScreenRegistry {
public:
    enum class OpenResult {
        Opened,
        NotAvailable,
    };

    // The workflow instance of a list item: presented from the screen inside a navigation
    // controller. The list item is the dictionary of the instance's list row (keys as the workflow
    // list item's properties), or none.
    using WorkflowInstanceOpener = std::function<void(qx::ViewController& from, const qx::Value& title,
        const qx::Value& wfTplId, const qx::Value& wfInstanceId, const qx::Value& listItem)>;
    // The instance list of a workflow template, limited by a default query (a list of list query
    // conditions) and, for deleting several, in delete mode: presented modally.
    using WorkflowListOpener = std::function<void(qx::ViewController& from, const qx::Value& title, const qx::Value& wfTplId,
        const qx::Value& defaultQueryKey, bool isForDelete)>;
    // The comment thread of a workflow instance: presented modally.
    using CommentThreadOpener = std::function<void(qx::ViewController& from, const qx::Value& title,
        const qx::Value& objTplId, const qx::Value& objInstanceId)>;
    // The information page of a user: pushed onto the screen's navigation stack.
    using UserPageOpener = std::function<void(qx::ViewController& from, const qx::Value& userId)>;
    // A web page at an address: pushed onto the screen's navigation stack.
    using WebPageOpener = std::function<void(qx::ViewController& from, const qx::Value& title, const qx::Value& url)>;
    // A form instance by template id and instance id (none for a new record); editable NO opens it
    // read-only. Presented modally.
    using FormInstanceOpener = std::function<void(qx::ViewController& from, const qx::Value& title,
        const qx::Value& formTplId, const qx::Value& formInstanceId, bool editable)>;
    // A report by template id: presented inside a navigation controller.
    using ReportOpener = std::function<void(qx::ViewController& from, const qx::Value& title, const qx::Value& reportTplId)>;
    // A report whose picked rows fill a list field of the form being edited: presented modally.
    using ReportPickOpener = std::function<void(qx::ViewController& from, const qx::Value& title, const qx::Value& reportTplId,
        const std::shared_ptr<QXFormDataProcessor>& formDataProcessor, const std::shared_ptr<QXFormFieldCellModel>& listFieldModel)>;
    // The address map of an address field: shows the field's stored address value and, when the
    // user has arrived, hands back the new address value for the field. A field that may not be
    // edited (editable NO) gets the map without its arrival button.
    using AddressChosen = std::function<void(const qx::Value& addressValue)>;
    using AddressMapOpener = std::function<void(qx::ViewController& from, const qx::Value& title,
        const qx::Value& addressValue, AddressChosen chosen, bool editable)>;
    // The location-amend screen: hands back the chosen place text ("title#@(#subtitle#@)#"), or
    // tells that the user cancelled.
    using PlaceChosen = std::function<void(const std::string& amendedPlaceText)>;
    using LocationAmendOpener = std::function<void(qx::ViewController& from, const qx::Value& title, PlaceChosen chosen,
        std::function<void()> cancelled)>;
    // The page of one article: presented modally.
    using ArticleOpener = std::function<void(qx::ViewController& from, const qx::Value& title, const qx::Value& articleId)>;
    // The attendance screen of the user's map service for a channel (the scene of the attendance
    // configuration the screen offers): presented modally. The caller has checked the location
    // permission.
    using AttendanceOpener = std::function<void(qx::ViewController& from, const qx::Value& title, const qx::Value& channel)>;
    // The camera code reader, with the delegate that hears what it reads; and the stop of its moving
    // scan line, which the delegate asks for when a code arrives or the user cancels.
    using CodeReaderOpener = std::function<void(qx::ViewController& from, bool animated, std::weak_ptr<qx::ZBarReaderDelegate> delegate)>;
    using CodeReaderStopper = std::function<void()>;

    QXScreenRegistry() = delete;

    static OpenResult openWorkflowInstance(qx::ViewController& from, const qx::Value& title, const qx::Value& wfTplId,
        const qx::Value& wfInstanceId, const qx::Value& listItem = qx::Value());
    static OpenResult openWorkflowList(qx::ViewController& from, const qx::Value& title, const qx::Value& wfTplId,
        const qx::Value& defaultQueryKey, bool isForDelete);
    static OpenResult openCommentThread(qx::ViewController& from, const qx::Value& title, const qx::Value& objTplId,
        const qx::Value& objInstanceId);
    static OpenResult openUserPage(qx::ViewController& from, const qx::Value& userId);
    static OpenResult openWebPage(qx::ViewController& from, const qx::Value& title, const qx::Value& url);
    static OpenResult openFormInstance(qx::ViewController& from, const qx::Value& title, const qx::Value& formTplId,
        const qx::Value& formInstanceId, bool editable);
    static OpenResult openReport(qx::ViewController& from, const qx::Value& title, const qx::Value& reportTplId);
    static OpenResult openReportPick(qx::ViewController& from, const qx::Value& title, const qx::Value& reportTplId,
        const std::shared_ptr<QXFormDataProcessor>& formDataProcessor, const std::shared_ptr<QXFormFieldCellModel>& listFieldModel);
    static OpenResult openAddressMap(qx::ViewController& from, const qx::Value& title, const qx::Value& addressValue,
        AddressChosen chosen, bool editable = true);
    static OpenResult openLocationAmend(qx::ViewController& from, const qx::Value& title, PlaceChosen chosen,
        std::function<void()> cancelled);
    static OpenResult openArticle(qx::ViewController& from, const qx::Value& title, const qx::Value& articleId);
    static OpenResult openAttendance(qx::ViewController& from, const qx::Value& title, const qx::Value& channel);
    static OpenResult openCodeReader(qx::ViewController& from, bool animated, std::weak_ptr<qx::ZBarReaderDelegate> delegate);
    static OpenResult stopCodeReaderAnimation();

    static void setWorkflowInstanceOpener(WorkflowInstanceOpener);
    static void setWorkflowListOpener(WorkflowListOpener);
    static void setCommentThreadOpener(CommentThreadOpener);
    static void setUserPageOpener(UserPageOpener);
    static void setWebPageOpener(WebPageOpener);
    static void setFormInstanceOpener(FormInstanceOpener);
    static void setReportOpener(ReportOpener);
    static void setReportPickOpener(ReportPickOpener);
    static void setAddressMapOpener(AddressMapOpener);
    static void setLocationAmendOpener(LocationAmendOpener);
    static void setArticleOpener(ArticleOpener);
    static void setAttendanceOpener(AttendanceOpener);
    static void setCodeReaderOpener(CodeReaderOpener, CodeReaderStopper);

    // Forgets every opener (tests).
    static void unregisterAll();
};
