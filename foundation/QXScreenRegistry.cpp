/*
 * Holds the application's table of screen openers and routes each request to open a screen through
 * it. Registration stores a callback in its slot, and an open operation passes that slot, a screen
 * name for the log and its own arguments to one shared helper, which runs the callback or reports
 * that there is none. The table is shared by the whole process and has no lock, so registering and
 * opening rely on the main-thread rule. A slot must be filled before its screen is first asked
 * for, as requests are not queued.
 */
#include "foundation/QXScreenRegistry.h"

#include "platform/base/Log.h"

using qx::Value;
using qx::ViewController;
using OpenResult = QXScreenRegistry::OpenResult;

namespace {

// One slot for each setter argument. A default-constructed std::function is empty, and that
// emptiness is what marks a screen as unregistered, so no separate flags are kept. A new kind of
// screen needs a slot here as well as its open and set operations.
struct Openers {
    QXScreenRegistry::WorkflowInstanceOpener workflowInstance;
    QXScreenRegistry::WorkflowListOpener workflowList;
    QXScreenRegistry::CommentThreadOpener commentThread;
    QXScreenRegistry::UserPageOpener userPage;
    QXScreenRegistry::WebPageOpener webPage;
    QXScreenRegistry::FormInstanceOpener formInstance;
    QXScreenRegistry::ReportOpener report;
    QXScreenRegistry::ReportPickOpener reportPick;
    QXScreenRegistry::AddressMapOpener addressMap;
    QXScreenRegistry::LocationAmendOpener locationAmend;
    QXScreenRegistry::ArticleOpener article;
    QXScreenRegistry::AttendanceOpener attendance;
    QXScreenRegistry::CodeReaderOpener codeReader;
    QXScreenRegistry::CodeReaderStopper codeReaderStopper;
};

Openers& openers()
{
    // Built on the first call, so a registration that runs while other files' statics are still
    // being initialized finds a finished table. The reference lets the setters change it in place.
    static Openers openers;
    return openers;
}

// Calls a copy of the opener, so that an opener that registers another one while it runs does not
// destroy itself.
template<typename Opener, typename... Arguments>
OpenResult openWith(Opener opener, const char* screen, Arguments&&... arguments)
{
    // Calling an empty std::function would throw std::bad_function_call; the test turns that case
    // into a logged result the caller can handle.
    if (!opener) {
        qx::Log::error(std::string("No screen is registered for ") + screen + ": nothing opens.");
        return OpenResult::NotAvailable;
    }
    // Forwarding keeps the view controller a reference and moves callbacks into the opener only at
    // this point, after the check.
    opener(std::forward<Arguments>(arguments)...);
    // Openers return nothing, so Opened means that the opener ran, not that a screen is visible.
    return OpenResult::Opened;
}

} // namespace

OpenResult QXScreenRegistry::openWorkflowInstance(ViewController& from, const Value& title, const Value& wfTplId,
    const Value& wfInstanceId, const Value& listItem)
{
    // The text completes the log line, here "No screen is registered for the workflow instance:
    // nothing opens." It plays no part in finding the opener.
    return openWith(openers().workflowInstance, "the workflow instance", from, title, wfTplId, wfInstanceId, listItem);
}

OpenResult QXScreenRegistry::openWorkflowList(ViewController& from, const Value& title, const Value& wfTplId,
    const Value& defaultQueryKey, bool isForDelete)
{
    return openWith(openers().workflowList, "the workflow list", from, title, wfTplId, defaultQueryKey, isForDelete);
}

OpenResult QXScreenRegistry::openCommentThread(ViewController& from, const Value& title, const Value& objTplId,
    const Value& objInstanceId)
{
    return openWith(openers().commentThread, "the comment thread", from, title, objTplId, objInstanceId);
}

OpenResult QXScreenRegistry::openUserPage(ViewController& from, const Value& userId)
{
    return openWith(openers().userPage, "the user page", from, userId);
}

OpenResult QXScreenRegistry::openWebPage(ViewController& from, const Value& title, const Value& url)
{
    return openWith(openers().webPage, "the web page", from, title, url);
}

OpenResult QXScreenRegistry::openFormInstance(ViewController& from, const Value& title, const Value& formTplId,
    const Value& formInstanceId, bool editable)
{
    return openWith(openers().formInstance, "the form instance", from, title, formTplId, formInstanceId, editable);
}

OpenResult QXScreenRegistry::openReport(ViewController& from, const Value& title, const Value& reportTplId)
{
    return openWith(openers().report, "the report", from, title, reportTplId);
}

OpenResult QXScreenRegistry::openReportPick(ViewController& from, const Value& title, const Value& reportTplId,
    const std::shared_ptr<QXFormDataProcessor>& formDataProcessor, const std::shared_ptr<QXFormFieldCellModel>& listFieldModel)
{
    // Both shared pointers travel as const references, so the registry takes no share in them; an
    // opener that needs them after it returns must copy them.
    return openWith(openers().reportPick, "the report pick", from, title, reportTplId, formDataProcessor, listFieldModel);
}

OpenResult QXScreenRegistry::openAddressMap(ViewController& from, const Value& title, const Value& addressValue,
    AddressChosen chosen, bool editable)
{
    return openWith(openers().addressMap, "the address map", from, title, addressValue, std::move(chosen), editable);
}

// Exactly one opener receives both callbacks. When the result is NotAvailable neither of them
// runs, so the caller must act on the result rather than wait for a cancel.
OpenResult QXScreenRegistry::openLocationAmend(ViewController& from, const Value& title, PlaceChosen chosen,
    std::function<void()> cancelled)
{
    return openWith(openers().locationAmend, "the location amend", from, title, std::move(chosen), std::move(cancelled));
}

OpenResult QXScreenRegistry::openArticle(ViewController& from, const Value& title, const Value& articleId)
{
    return openWith(openers().article, "the article page", from, title, articleId);
}

OpenResult QXScreenRegistry::openAttendance(ViewController& from, const Value& title, const Value& channel)
{
    return openWith(openers().attendance, "the attendance screen", from, title, channel);
}

OpenResult QXScreenRegistry::openCodeReader(ViewController& from, bool animated, std::weak_ptr<qx::ZBarReaderDelegate> delegate)
{
    // The delegate stays weak all the way through, so opening the reader does not prolong its
    // life; whoever starts the reader must keep the delegate owned elsewhere.
    return openWith(openers().codeReader, "the code reader", from, animated, std::move(delegate));
}

OpenResult QXScreenRegistry::stopCodeReaderAnimation()
{
    // No screen is opened here: Opened means that the stopper was called, and NotAvailable that
    // none is registered.
    return openWith(openers().codeReaderStopper, "the code reader's scan line");
}

// As with the setters below, a later registration replaces the earlier one, and passing an empty
// function makes the screen unavailable again.
void QXScreenRegistry::setWorkflowInstanceOpener(WorkflowInstanceOpener opener) { openers().workflowInstance = std::move(opener); }
void QXScreenRegistry::setWorkflowListOpener(WorkflowListOpener opener) { openers().workflowList = std::move(opener); }
void QXScreenRegistry::setCommentThreadOpener(CommentThreadOpener opener) { openers().commentThread = std::move(opener); }
void QXScreenRegistry::setUserPageOpener(UserPageOpener opener) { openers().userPage = std::move(opener); }
void QXScreenRegistry::setWebPageOpener(WebPageOpener opener) { openers().webPage = std::move(opener); }
void QXScreenRegistry::setFormInstanceOpener(FormInstanceOpener opener) { openers().formInstance = std::move(opener); }
void QXScreenRegistry::setReportOpener(ReportOpener opener) { openers().report = std::move(opener); }
void QXScreenRegistry::setReportPickOpener(ReportPickOpener opener) { openers().reportPick = std::move(opener); }
void QXScreenRegistry::setAddressMapOpener(AddressMapOpener opener) { openers().addressMap = std::move(opener); }
void QXScreenRegistry::setLocationAmendOpener(LocationAmendOpener opener) { openers().locationAmend = std::move(opener); }
void QXScreenRegistry::setArticleOpener(ArticleOpener opener) { openers().article = std::move(opener); }
void QXScreenRegistry::setAttendanceOpener(AttendanceOpener opener) { openers().attendance = std::move(opener); }

// Reader and stopper are replaced in one call so that the stopper belongs to the reader that is
// registered; leaving one empty makes only that operation unavailable.
void QXScreenRegistry::setCodeReaderOpener(CodeReaderOpener opener, CodeReaderStopper stopper)
{
    openers().codeReader = std::move(opener);
    openers().codeReaderStopper = std::move(stopper);
}

void QXScreenRegistry::unregisterAll()
{
    // Assigning a fresh table empties every slot and destroys the stored callables with what they
    // captured. An opener that is running at that moment continues on the copy held by openWith.
    openers() = Openers();
}
