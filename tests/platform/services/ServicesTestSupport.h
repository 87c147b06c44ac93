/*
 * Gives the service tests a fixture that resets the run loop and the shared services before and
 * after a test, and a scratch folder whose lifetime is that of a local object. The reset runs on
 * both sides because the services are process-wide objects, so state left by one test would be
 * seen by the next.
 */
#pragma once

#include "platform/runtime/RunLoop.h"
#include "platform/services/Analytics.h"
#include "platform/services/ApplicationIconBadge.h"
#include "platform/services/ApplicationState.h"
#include "platform/services/PushRegistration.h"
#include "platform/services/StatusBar.h"
#include "platform/services/URLOpener.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

// Every test starts from the services of a new process and leaves them that way.
class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override { resetAll(); }
    void TearDown() override { resetAll(); }

    static void resetAll()
    {
        qx::RunLoop::main().reset();
        qx::Analytics::shared().reset();
        qx::PushRegistration::shared().reset();
        qx::URLOpener::shared().reset();
        qx::ApplicationState::shared().reset();
        qx::ApplicationIconBadge::shared().reset();
        qx::StatusBar::shared().reset();
    }
};

// A folder of its own under the system's temporary folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder()
    {
        // mkdtemp replaces the six X characters in this buffer, so pattern holds the real folder
        // name afterwards. If it fails, m_path stays empty and the destructor removes nothing.
        std::string pattern = (std::filesystem::temp_directory_path() / "qx-services-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~ScratchFolder()
    {
        // The error_code overload reports failure without a filesystem exception, which must not
        // leave a destructor.
        std::error_code error;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, error);
    }

    const std::string& path() const { return m_path; }
    std::string write(const std::string& name, const std::string& text) const
    {
        std::string file = m_path + "/" + name;
        if (FILE* out = std::fopen(file.c_str(), "wb")) {
            std::fwrite(text.data(), 1, text.size(), out);
            std::fclose(out);
        }
        return file;
    }

private:
    std::string m_path;
};
