#pragma once

#include "net/QXOutcome.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QXBaseModel;
class QXClientConfigDataModel;
class QXMenuCellModel;
class QXNetDataModel;
class QXRoleActionModel;

namespace qx {
class Date;
class Image;
struct Size;
}

// The server operations that several features share, each turning one server action into a typed
// result: the menu tree, client configurations, rights, users, attachment lists, the global data
// loaded after log-on, the version check, the server time, the push terminal and text pictures.
//
// Class operations only, called on the main thread; every completion block runs on the main
// thread, as (result, outcome): the result is empty unless the outcome is a success.
//
// The operations on attachment files and portraits need the attachment record and the voice
// converter of a later layer: they are QXDataServiceAttachments's, in attachments/.
class QXDataService {
public:
    using MenuList = std::vector<std::shared_ptr<QXMenuCellModel>>;
    using MenuDoneBlock = std::function<void(const std::optional<MenuList>& menus, const QXOutcome& outcome)>;
    using ValueDoneBlock = std::function<void(const qx::Value& result, const QXOutcome& outcome)>;
    using EnvelopeDoneBlock = std::function<void(const std::shared_ptr<QXNetDataModel>& envelope, const QXOutcome& outcome)>;
    using RoleActionDoneBlock = std::function<void(const std::shared_ptr<QXRoleActionModel>& roleAction, const QXOutcome& outcome)>;
    using ServerTimeDoneBlock = std::function<void(const qx::Date& time, const QXOutcome& outcome)>;
    // A picture, or the null image when the named one is missing among the resources.
    using ImageDoneBlock = std::function<void(const qx::Image& image, const QXOutcome& outcome)>;
    using OutcomeDoneBlock = std::function<void(const QXOutcome& outcome)>;
    // Builds a record of the form model from a server map. The form model sits above this layer and
    // installs its builders at start-up.
    using RecordFactory = std::function<std::shared_ptr<QXBaseModel>(const qx::Value& dic)>;

    // What a text picture is for.
    enum QXTextImageType : int64_t {
        QXTextImageTypeIcon = 0,
        QXTextImageTypeAvatar = 1,
        QXTextImageTypeMainMenuIcon = 2,
    };

    // The answer of a configuration look-up: nothing (not loaded, or no such item), the null object
    // (loaded, and nothing for the question), an item, one record, or a list of records.
    struct ClientConfigLookup {
        std::shared_ptr<QXClientConfigDataModel> item;
        qx::Value value;

        bool isNothing() const { return !item && value.isNone(); }
        bool isNullObject() const { return !item && value.isNull(); }
    };

    static constexpr const char* noneId = "00000000-0000-0000-0000-000000000000";
    static constexpr const char* attendanceConfigName = "签到功能配置v2";

    QXDataService() = delete;

    // Menus.
    static void getSystemMenuForRefresh(bool refresh, MenuDoneBlock whenGetDone);
    // A menu answer larger than this is used but not cached, and a cache file larger than this is
    // not read: a hostile answer must not cost its memory again at every start.
    static constexpr uint64_t maximumMenuCacheBytes = 2 << 20;
    static std::optional<MenuList> getMenuListDataWithArray(const qx::Value& array);

    // Client configuration.
    // Reads a configuration into the cache; `finished`, when given, hears how the read ended, so that
    // a caller can tell a configuration that could not be read from one the server does not have.
    static void getClientConfigWithFunctionName(const std::string& functionName, std::function<void(const QXOutcome&)> finished = {});
    static ClientConfigLookup getClientConfigInstancesWithFunctionName(const std::string& functionName,
        const qx::Value& configItemName, const qx::Value& configFormTplId, const qx::Value& configInstanceId,
        const qx::Value& options);
    // The item's attendance records for the scene that options name ("应用场景"), by their order
    // number; none when the item has rows but none for the scene; the null object when it has no
    // rows or there is no item.
    static qx::Value getRegisterConfigDatasWithClientConfigModel(const std::shared_ptr<QXClientConfigDataModel>& item,
        const qx::Value& options);
    // Creates the configuration cache when there is none yet; an existing one is kept.
    static void createClientConfigCache();
    // Forgets every loaded configuration (tests).
    static void resetClientConfigCache();

    // Typed look-ups.
    static void getInstanceRoleActionWithTplId(const qx::Value& tplId, int64_t tplType, RoleActionDoneBlock getDoneBlock);
    // Calls the block on success only.
    static void getUserBaseInfoWithUserId(const qx::Value& userId, ValueDoneBlock getDoneBlock);
    static void getFormAttachmentsWithFormTplId(const qx::Value& formTplId, const qx::Value& formInstanceId,
        const qx::Value& formFieldName, ValueDoneBlock getDoneBlock);
    static void deleteFormAttachmentsWithFormTplId(const qx::Value& formTplId, const qx::Value& attachmentsIds,
        EnvelopeDoneBlock finishedBlock);

    // Session operations.
    static void freshGlobalBaseMessages();
    static void checkAppVersion();
    // Keeps the product definitions in the session; a failure keeps those known before. The block,
    // when given, hears how the request ended once the products are kept.
    static void getProductsInfo(OutcomeDoneBlock done = {});
    static void getIntegrateReportTplList();
    static void terminalRegister();
    static void terminalUnRegister();
    // The server's time, or the device's time with NO when the server's cannot be had.
    static void getServerTimeWithFinishedBlock(ServerTimeDoneBlock done);
    // Whether the online version is newer than the local one, comparing their dotted parts as numbers.
    static bool isNewerVersion(std::string_view onlineVersion, std::string_view localVersion);

    // Builders of the form model's records.
    static void setFormTemplateFactory(RecordFactory);
    static void setProductDetailFactory(RecordFactory);

    // Pictures.
    static void getImageWithText(const qx::Value& text, const qx::Value& colorId, const qx::Size& size, int64_t imageType,
        ImageDoneBlock whenGetDone);
    static std::string getImageNameWithFilePostfix(std::string_view postfix);
    // The text that a picture for the text shows, and the colour index (0 to 3) an id picks.
    static std::string textImageLetters(std::string_view text, int64_t imageType);
    static int colorIndexForId(const qx::Value& colorId);
    // Waits until every picture asked for so far has been made (tests and tools).
    static void waitForTextImages();
    // Forgets the icon map and the remembered icons, so that both are read again (tests that move
    // the resources or the Documents folder).
    static void forgetIconData();
};
