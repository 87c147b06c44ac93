// The walk of the form instance list: the program logs on to a development server and goes through
// the customer register as walks/list.txt says, leaving its snapshots in walks/list/ to be looked at.

#include "tests/app/ScriptedWalk.h"

#include "devserver/DevServer.h"
#include "platform/base/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TEST(QXFormListWalkTest, PagesSearchesQueriesOpensAndDeletes)
{
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;

    std::filesystem::path folder = walktest::freshFolder("list");
    ASSERT_TRUE(walktest::writeScript(folder, { walktest::logOnSteps, "form/ui/walks/list.txt" }));

    auto walk = walktest::runProgram(folder, server.baseUrl(), { .arguments = "--real-clock" });
    EXPECT_EQ(walk.status, 0) << walk.output;
    EXPECT_TRUE(std::filesystem::exists(folder / "list-deleted.png"));

    // Three pages, a title search, a query by creator, and one deletion of the two rows chosen.
    auto lists = server.requestsForAction("getListFormData");
    bool thirdPage = false;
    for (auto& request : lists)
        thirdPage |= request.field("start") == "30";
    EXPECT_TRUE(thirdPage);
    auto deletions = server.requestsForAction("deleteFormDatas");
    ASSERT_EQ(deletions.size(), 1u);
    EXPECT_EQ(deletions[0].field("ids"), "customer-35|customer-33");
    server.stop();
}

// The products and expense claims of the main menu open with their rows: the forms the menu names
// are ones the server has.
TEST(QXMenuFormsWalkTest, ProductsAndExpenseClaimsOpenWithTheirRows)
{
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;

    std::filesystem::path folder = walktest::freshFolder("menu-forms");
    ASSERT_TRUE(walktest::writeScript(folder, { walktest::logOnSteps, "form/ui/walks/menu-forms.txt" }));

    auto walk = walktest::runProgram(folder, server.baseUrl(), { .arguments = "--real-clock" });
    EXPECT_EQ(walk.status, 0) << walk.output;
    for (const char* picture : { "products.png", "expense-claims.png" })
        EXPECT_TRUE(std::filesystem::exists(folder / picture)) << picture;
    for (const char* tplId : { "4c081e9f-624d-5936-bfaf-d0d0d14fe9f5", "0766c766-54a1-55dc-96a2-31e624a6ac6f" }) {
        bool listed = false;
        for (auto& request : server.requestsForAction("getListFormData"))
            listed |= request.field("formTplId") == tplId;
        EXPECT_TRUE(listed) << tplId;
    }
    server.stop();
}

} // namespace
