#include "platform/runtime/SharedModule.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace qx;

// A module that is nowhere fails once, with the folders it was looked for in, and is not loaded;
// asking again answers the same without opening anything.
TEST(SharedModuleTest, AMissingModuleIsNullWithTheFoldersInItsError)
{
    ::setenv("QX_MODULE_PATH", "/nonexistent/one::/nonexistent/two", 1);
    EXPECT_EQ(SharedModule::load("qx_no_such_module"), nullptr);
    std::string error = SharedModule::loadError("qx_no_such_module");
    EXPECT_NE(error.find("libqx_no_such_module.so"), std::string::npos) << error;
    EXPECT_NE(error.find("QX_MODULE_PATH"), std::string::npos) << error;
    EXPECT_FALSE(SharedModule::isLoaded("qx_no_such_module"));
    EXPECT_EQ(SharedModule::load("qx_no_such_module"), nullptr);
    EXPECT_EQ(SharedModule::loadError("never_asked"), "");
    ::unsetenv("QX_MODULE_PATH");
}

// A module that needs a function the program lacks fails to open, naming the function, instead of
// opening and ending the process at its first call; its failure is kept like a missing module's.
TEST(SharedModuleTest, AModuleMissingAFunctionFailsToOpenNamingIt)
{
    EXPECT_EQ(SharedModule::load("qx_unfit_module_fixture"), nullptr);
    std::string error = SharedModule::loadError("qx_unfit_module_fixture");
    EXPECT_NE(error.find("qx_function_no_program_defines"), std::string::npos) << error;
    EXPECT_FALSE(SharedModule::isLoaded("qx_unfit_module_fixture"));
}

// A module's table of functions: handed out by the function it names, or null with the reason, which
// names the missing function or gives the module's own load error.
TEST(SharedModuleTest, AFunctionTableComesFromTheModulesGetterOrSaysWhyNot)
{
    struct Table {
        int (*answer)();
    };
    struct Case {
        const char* module;
        const char* getter;
        bool found;
        const char* inError;
    };
    const Case cases[] = {
        { "qx_table_module_fixture", "qx_fixture_table", true, "" },
        { "qx_table_module_fixture", "qx_no_such_table", false, "has no function qx_no_such_table" },
        { "qx_no_such_table_module", "qx_fixture_table", false, "libqx_no_such_table_module.so" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.module) + " " + c.getter);
        auto [table, error] = SharedModule::functionTable<Table>(c.module, c.getter);
        EXPECT_EQ(table != nullptr, c.found);
        if (table) {
            EXPECT_EQ(table->answer(), 42);
        }
        EXPECT_NE(error.find(c.inError), std::string::npos) << error;
        EXPECT_EQ(error.empty(), c.found) << error;
    }
}
