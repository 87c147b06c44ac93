/*
 * Connects the screen registry to the concrete screens, so that code which knows only the registry
 * can open them. Each opener makes a new screen, hands it its values and then shows it. The ways
 * of showing differ: some screens are pushed where a navigation stack exists, some are presented
 * with a navigation controller of their own and some are presented bare. The map screens also
 * choose their class by the current user's map kit. The functions capture nothing and look up the
 * session or the application delegate when they run, so installation needs neither.
 */
#include "app/QXScreenOpeners.h"
#include "app/QXBPMAppDelegate.h"

#include "attendance/QXBDAddressFieldMapViewController.h"
#include "attendance/QXBDLocationAmendViewController.h"
#include "attendance/QXBDRegisterAttendanceViewController.h"
#include "attendance/QXGDAddressFieldMapViewController.h"
#include "attendance/QXGDLocationAmendViewController.h"
#include "attendance/QXGDRegisterAttendanceViewController.h"
#include "net/QXMapKitType.h"
#include "net/QXSessionState.h"
#include "net/QXUserModel.h"
#include "comment/QXCommentViewController.h"
#include "form/ui/screen/QXFormDataViewController.h"
#include "foundation/QXBaseModel.h"
#include "foundation/QXNavigationController.h"
#include "foundation/QXScreenRegistry.h"
#include "home/QXViewControllerPresenter.h"
#include "me/QXArticleContentViewController.h"
#include "me/QXUserCache.h"
#include "me/QXUserInfoViewController.h"
#include "me/QXWebViewController.h"
#include "platform/ui/NavigationController.h"
#include "report/QXReportDataViewController.h"
#include "workflow/QXWFDataViewController.h"
#include "workflow/QXWFListCellModel.h"
#include "workflow/QXWFListViewController.h"

using qx::Value;
using qx::ViewController;

namespace {

// Titles arrive as loose values; null, a number or anything else that is not a string becomes an
// empty title.
std::string textOf(const Value& value)
{
    return value.isString() ? value.stringValue() : std::string();
}

// Pushes the screen onto the opener's navigation stack; a screen without one presents it inside a
// navigation controller of its own, so the page still has its bar and a way back.
void pushOrPresent(ViewController& from, std::shared_ptr<ViewController> screen)
{
    if (auto* navigation = from.navigationController()) {
        // The push moves the screen away, so the return is needed: going on would present an empty
        // pointer.
        navigation->pushViewController(std::move(screen), true);
        return;
    }
    from.presentViewController(QXNavigationController::create(std::move(screen)), true);
}

} // namespace

void installScreenOpeners()
{
    QXScreenRegistry::setWorkflowInstanceOpener([](ViewController& from, const Value& title, const Value& wfTplId,
                                                    const Value& wfInstanceId, const Value& listItem) {
        auto screen = std::make_shared<QXWFDataViewController>();
        screen->setTitle(textOf(title));
        screen->setWfTplId(wfTplId);
        screen->setWfInstanceId(wfInstanceId);
        // The list item is optional; without a dictionary the screen gets no list model and has
        // just the two ids to go by.
        if (listItem.isDictionary()) {
            // The Id is changed on a copy, so the caller's own item is not touched by the opener.
            Value item = listItem.copy();
            // The instance id given by the caller wins over the item's own: an item with Id 7
            // opened for instance 12 makes a model with Id 12. With no instance id the item's Id
            // stays.
            if (!wfInstanceId.isNoneOrNull())
                item.set("Id", wfInstanceId);
            screen->setWfListModel(QXBaseModel::modelWithDicData<QXWFListCellModel>(item));
        }
        from.presentViewController(QXNavigationController::create(screen), true);
    });
    QXScreenRegistry::setWorkflowListOpener([](ViewController& from, const Value& title, const Value& wfTplId, const Value& defaultQueryKey,
                                                bool isForDelete) {
        auto list = std::make_shared<QXWFListViewController>();
        list->setTitle(textOf(title));
        list->setWFTplId(wfTplId);
        list->setDefaultQueryKey(defaultQueryKey);
        list->setIsForDelete(isForDelete);
        // The list opens its instances by pushing them, so it comes with a stack of its own.
        from.presentViewController(QXNavigationController::create(list), true);
    });
    // Uses the same screen class as the report opener below, but adds the form data processor and
    // the list field, which tie the report to the form it was opened from. It is presented without
    // a navigation controller, unlike the plain report.
    QXScreenRegistry::setReportPickOpener([](ViewController& from, const Value& title, const Value& reportTplId,
                                              const std::shared_ptr<QXFormDataProcessor>& formDataProcessor,
                                              const std::shared_ptr<QXFormFieldCellModel>& listFieldModel) {
        auto screen = std::make_shared<QXReportDataViewController>();
        screen->setTitle(textOf(title));
        screen->setReportTplId(reportTplId);
        screen->setFormDataProcessor(formDataProcessor);
        screen->setListFieldModel(listFieldModel);
        from.presentViewController(screen, true);
    });
    QXScreenRegistry::setCommentThreadOpener([](ViewController& from, const Value& title, const Value& objTplId, const Value& objInstanceId) {
        auto screen = std::make_shared<QXCommentViewController>();
        screen->setTitle(textOf(title));
        screen->setObjTplId(objTplId);
        screen->setObjInstanceId(objInstanceId);
        // The context comes from the application delegate, and without a delegate the screen is
        // still shown, with no context set here. It is handed over before the screen is presented,
        // so it is in place when the screen comes up.
        if (auto delegate = QXBPMAppDelegate::sharedDelegate())
            screen->setManagedObjectContext(delegate->managedObjectContext());
        from.presentViewController(screen, true);
    });
    QXScreenRegistry::setFormInstanceOpener([](ViewController& from, const Value& title, const Value& formTplId,
                                                const Value& formInstanceId, bool editable) {
        auto screen = std::make_shared<QXFormDataViewController>();
        screen->setTitle(textOf(title));
        screen->setFormTplId(formTplId);
        screen->setFormInstanceId(formInstanceId);
        // The caller's editable flag is passed on unchanged; the opener makes no decision of its
        // own about rights.
        screen->setFormU(editable);
        pushOrPresent(from, screen);
    });
    // Presented with a navigation controller of its own even when the opener has a stack, so the
    // report never joins that stack.
    QXScreenRegistry::setReportOpener([](ViewController& from, const Value& title, const Value& reportTplId) {
        auto screen = std::make_shared<QXReportDataViewController>();
        screen->setTitle(textOf(title));
        screen->setReportTplId(reportTplId);
        from.presentViewController(QXNavigationController::create(screen), true);
    });
    QXScreenRegistry::setUserPageOpener([](ViewController& from, const Value& userId) {
        auto page = std::make_shared<QXUserInfoViewController>();
        page->setUserId(userId);
        // Opened from a screen with a stack, the user page joins it; from any other screen it gets
        // a stack of its own.
        pushOrPresent(from, page);
    });
    QXScreenRegistry::setArticleOpener([](ViewController& from, const Value& title, const Value& articleId) {
        auto page = std::make_shared<QXArticleContentViewController>();
        page->setTitle(textOf(title));
        page->setArticleId(articleId);
        // Presented bare, so no navigation controller surrounds the article and the screen cannot
        // count on a bar from one.
        from.presentViewController(page, true);
    });
    QXScreenRegistry::setWebPageOpener([](ViewController& from, const Value& title, const Value& url) {
        auto page = std::make_shared<QXWebViewController>();
        page->setTitle(textOf(title));
        page->setUrl(url);
        pushOrPresent(from, page);
    });
    QXScreenRegistry::setLocationAmendOpener([](ViewController& from, const Value& title, QXScreenRegistry::PlaceChosen chosen, std::function<void()> cancelled) {
        auto user = QXSessionState::shared().currentUser();
        std::shared_ptr<QXLocationAmendViewController> screen;
        // The AMap screen is used only for a logged-on user whose map kit is AMap. With no current
        // user, or with any other kit, the Baidu variant is made. The null test has to come first,
        // because the user is dereferenced for the second one.
        if (user && mapKitForCurrentUser(*user) == QXMapKitType::AMap)
            screen = std::make_shared<QXGDLocationAmendViewController>();
        else
            screen = std::make_shared<QXBDLocationAmendViewController>();
        screen->setTitle(textOf(title));
        // Both callbacks are moved into the screen, since the opener has no further use for them;
        // they must not be used here afterwards.
        screen->setAmendDoneBlock(std::move(chosen));
        screen->setAmendCancelBlock(std::move(cancelled));
        from.presentViewController(QXNavigationController::create(screen), true);
    });
    QXScreenRegistry::setAddressMapOpener([](ViewController& from, const Value& title, const Value& addressValue, QXScreenRegistry::AddressChosen chosen,
                                              bool editable) {
        auto user = QXSessionState::shared().currentUser();
        std::shared_ptr<QXAddressFieldMapViewController> screen;
        // The same choice of map kit as for amending a location. The variable has the common base
        // type, so the settings below are written once for both variants.
        if (user && mapKitForCurrentUser(*user) == QXMapKitType::AMap)
            screen = std::make_shared<QXGDAddressFieldMapViewController>();
        else
            screen = std::make_shared<QXBDAddressFieldMapViewController>();
        screen->setTitle(textOf(title));
        screen->setAddressValue(addressValue);
        screen->setAddressChosenBlock(std::move(chosen));
        // An address can also be opened just for viewing, so the flag is set before the screen is
        // presented.
        screen->setIsEditable(editable);
        from.presentViewController(screen, true);
    });
    QXScreenRegistry::setAttendanceOpener([](ViewController& from, const Value& title, const Value& channel) {
        auto user = QXSessionState::shared().currentUser();
        std::shared_ptr<QXRegisterAttendanceViewController> screen;
        // The kit is looked up again at each opening, so a change of user takes effect with the
        // next screen and needs no new installation.
        if (user && mapKitForCurrentUser(*user) == QXMapKitType::AMap)
            screen = std::make_shared<QXGDRegisterAttendanceViewController>();
        else
            screen = std::make_shared<QXBDRegisterAttendanceViewController>();
        screen->setTitle(textOf(title));
        screen->setChannel(channel);
        from.presentViewController(screen, true);
    });
    // The settings clean the comment messages that the local store caches.
    QXUserCache::setManagedObjectContextSource([]() -> std::shared_ptr<qx::ManagedObjectContext> {
        // The delegate is asked for at each call instead of being captured, so this function
        // neither keeps it alive nor needs it to exist yet. Without one the source gives null.
        auto delegate = QXBPMAppDelegate::sharedDelegate();
        return delegate ? delegate->managedObjectContext() : nullptr;
    });
    // The code reader takes two functions, one that opens the scan and one that stops its
    // animation. The reader's delegate travels as a weak pointer, so an open scan does not by this
    // route keep alive the screen waiting for its result.
    QXScreenRegistry::setCodeReaderOpener(
        [](ViewController& from, bool animated, std::weak_ptr<qx::ZBarReaderDelegate> delegate) {
            QXViewControllerPresenter::openScanWithAnimated(animated, from, std::move(delegate));
        },
        [] { QXViewControllerPresenter::stopScanAnimation(); });
}
