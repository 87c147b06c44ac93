/*
 * Checks how the client's records read the maps that servers answer with, and how flags and codes
 * are derived from them. A typical case builds a Value, often from JSON, hands it to a record
 * through initWithDicData or a setter, then reads the accessors or dictionary() back. Records are
 * made afresh in each test or loop pass, so no case sees what another left. Number codes go
 * through free functions that answer with an empty optional for a number they do not know.
 */
#include "net/FocusTplType.h"
#include "net/MenuObjType.h"
#include "net/QXMapKitType.h"
#include "net/QXMenuCellModel.h"
#include "net/QXNetDataModel.h"
#include "net/QXRoleActionModel.h"
#include "net/QXUserModel.h"

#include <gtest/gtest.h>

#include <optional>

using qx::Value;

namespace {

TEST(QXNetDataModel, FillsFromTheDtoObject)
{
    auto envelope = QXBaseModel::modelWithDicData<QXNetDataModel>(
        Value::fromJSON(R"({"dto":{"success":1,"data":[],"total":0,"id":"abc","extra":5},"success":false})"));
    // The answer's outer success is false, so the 1 can only come from the object inside dto.
    EXPECT_EQ(envelope->success(), Value(1));
    EXPECT_TRUE(envelope->data().isArray());
    EXPECT_TRUE(envelope->data().empty());
    EXPECT_EQ(envelope->total(), Value(0));
    EXPECT_EQ(envelope->Id(), Value("abc"));
    // A key that dto lacks leaves its field none.
    EXPECT_TRUE(envelope->message().isNone());
}

TEST(QXNetDataModel, AnswersWithoutAUsableDtoGiveAnEmptyEnvelope)
{
    // The four shapes are a null dto, no dto at all, a dto that is an array, and an answer that is
    // itself an array. In the second, success and data lie beside the missing dto and must not be
    // taken in its place.
    for (const char* answer : { R"({"dto":null,"success":true})", R"({"success":true,"data":1})", R"({"dto":[1]})", "[]" }) {
        QXNetDataModel envelope;
        envelope.initWithDicData(Value::fromJSON(answer));
        EXPECT_TRUE(envelope.dictionary().empty()) << answer;
    }
}

TEST(QXNetDataModel, KeyCaseOfTheFirstLetterOnly)
{
    QXNetDataModel upper;
    // Message differs from the field's name in its first letter only and fills it; MESSAGE differs
    // further on and is passed over, although it comes first.
    upper.initWithDicData(Value::fromJSON(R"({"dto":{"Success":true,"MESSAGE":"x","Message":"请登录"}})"));
    EXPECT_EQ(upper.success(), Value(true));
    EXPECT_EQ(upper.message(), Value("请登录"));
    QXNetDataModel allCaps;
    allCaps.initWithDicData(Value::fromJSON(R"({"dto":{"SUCCESS":true}})"));
    EXPECT_TRUE(allCaps.success().isNone());
}

TEST(QXUserModel, ListsFieldsInDeclarationOrderWithFlags)
{
    QXUserModel user;
    // A fresh user already lists its two flags, since a bool has a value from the start, while
    // fields that were not set are left out.
    EXPECT_EQ(user.dictionary().keys(), (std::vector<std::string> { "isRememberMe", "isAutoLogon" }));
    // The JSON gives userLoginName before tenantLoginName, and spells gISProvider with a small g.
    // The keys listed below still follow the record's own order and spelling.
    user.initWithDicData(Value::fromJSON(R"({"userLoginName":"li","tenantLoginName":"t1","gISProvider":"amap","isAutoLogon":true})"));
    EXPECT_EQ(user.GISProvider(), Value("amap"));
    EXPECT_TRUE(user.isAutoLogon());
    EXPECT_EQ(user.dictionary().keys(),
        (std::vector<std::string> { "tenantLoginName", "userLoginName", "GISProvider", "isRememberMe", "isAutoLogon" }));
}

struct RightsCase {
    const char* map;
    bool myC, myR, myU, myD, mySU, myControl, myVeto;
};

TEST(QXRoleActionModel, DerivesFlagsFromTheMap)
{
    // Numbers, bools and texts all count as rights: "1", "true" and 2 grant, while 0, "0", null
    // and a missing key do not. SU also grants R and U, even when the map sends 0 for them, but
    // leaves C and D alone.
    const RightsCase cases[] = {
        { "{}", false, false, false, false, false, false, false },
        { R"({"SU":true})", false, true, true, false, true, false, false },
        { R"({"SU":1,"R":0,"U":0})", false, true, true, false, true, false, false },
        { R"({"C":1,"D":"1"})", true, false, false, true, false, false, false },
        { R"({"C":null,"R":"true","U":"0","Control":1,"veto":2})", false, true, false, false, false, true, true },
        { R"({"su":1,"Su":1})", false, false, false, false, false, false, false },
    };
    for (auto& c : cases) {
        QXRoleActionModel rights;
        // Both are set to the opposite of what the end of the loop expects, which proves that
        // initWithDicData sets them again whatever the map holds.
        rights.setIsValid(true);
        rights.setFormU(false);
        rights.initWithDicData(Value::fromJSON(c.map));
        EXPECT_EQ(rights.myC(), c.myC) << c.map;
        EXPECT_EQ(rights.myR(), c.myR) << c.map;
        EXPECT_EQ(rights.myU(), c.myU) << c.map;
        EXPECT_EQ(rights.myD(), c.myD) << c.map;
        EXPECT_EQ(rights.mySU(), c.mySU) << c.map;
        EXPECT_EQ(rights.myControl(), c.myControl) << c.map;
        EXPECT_EQ(rights.myVeto(), c.myVeto) << c.map;
        EXPECT_TRUE(rights.formU()) << c.map;
        EXPECT_FALSE(rights.isValid()) << c.map;
    }
}

TEST(QXRoleActionModel, SuperUserRuleRewritesReadAndUpdate)
{
    QXRoleActionModel rights;
    rights.initWithDicData(Value::fromJSON(R"({"SU":1,"R":0,"U":0,"nodeId":"n1"})"));
    // The rule changes the stored values and not just the derived flags: R was sent as 0 and reads
    // back as 1.
    EXPECT_EQ(rights.R(), Value(1));
    EXPECT_EQ(rights.U(), Value(1));
    EXPECT_EQ(rights.nodeId(), Value("n1"));
}

TEST(QXRoleActionModel, PlainRecordGrantsAllButSuperUser)
{
    // A record that was never filled grants these rights, whereas filling it from an empty map, as
    // in the first case above, takes them away. The raw C() is none although myC() is true, so the
    // flag cannot stand for what a server sent.
    QXRoleActionModel rights;
    EXPECT_TRUE(rights.myC() && rights.myD() && rights.myU() && rights.myR() && rights.myControl() && rights.myVeto() && rights.formU());
    EXPECT_FALSE(rights.mySU());
    EXPECT_FALSE(rights.isValid());
    EXPECT_TRUE(rights.C().isNone());
}

} // namespace

namespace {

TEST(QXMapKitType, ProviderChoosesTheMapService)
{
    // A missing or null provider means Baidu. The name is compared with its case, so "Baidu" goes
    // to AMap like any other text, and so does the text "(null)", which is not a null.
    const std::pair<Value, QXMapKitType> cases[] = {
        { Value("baidu"), QXMapKitType::Baidu },
        { Value(), QXMapKitType::Baidu },
        { Value::null(), QXMapKitType::Baidu },
        { Value(""), QXMapKitType::Baidu },
        { Value("Baidu"), QXMapKitType::AMap },
        { Value("(null)"), QXMapKitType::AMap },
        { Value("amap"), QXMapKitType::AMap },
    };
    for (auto& [provider, kit] : cases) {
        QXUserModel user;
        user.setGISProvider(provider);
        EXPECT_EQ(mapKitForCurrentUser(user), kit) << provider.description();
    }
}

} // namespace

TEST(QXNetCodes, MenuAndFollowTypesAreReadIntoTheirNames)
{
    struct MenuCase {
        qx::Value number;
        std::optional<MenuObjType> type;
    } menus[] = {
        { 1, MenuObjType::Form },
        { 2, MenuObjType::WebPage },
        { "3", MenuObjType::Report },
        { 4, MenuObjType::Workflow },
        { 15, MenuObjType::PositionTree },
        { 16, MenuObjType::RoleTree },
        { 99.0, MenuObjType::Configured },
        // Numbers of functions this client does not have, and items without a number, are none.
        { 0, std::nullopt },
        { 5, std::nullopt },
        { 17, std::nullopt },
        { qx::Value::null(), std::nullopt },
        { qx::Value(), std::nullopt },
    };
    for (auto& c : menus) {
        EXPECT_EQ(menuObjTypeFromValue(c.number), c.type) << c.number.description();
        // The same number must give the same type when it is read through a menu item.
        QXMenuCellModel item;
        item.setObjType(c.number);
        EXPECT_EQ(item.menuObjType(), c.type) << c.number.description();
    }

    struct FollowCase {
        qx::Value number;
        std::optional<FocusTplType> type;
    } follows[] = {
        { 1, FocusTplType::Form },
        { "2", FocusTplType::Workflow },
        { 3, FocusTplType::Report },
        { 4, FocusTplType::ReportGraph },
        { 0, std::nullopt },
        { 5, std::nullopt },
        { qx::Value(), std::nullopt },
    };
    for (auto& c : follows)
        EXPECT_EQ(focusTplTypeFromValue(c.number), c.type) << c.number.description();
    EXPECT_EQ(focusTplTypeValue(FocusTplType::ReportGraph), qx::Value(static_cast<int64_t>(4))) << "requests carry the number";
}
