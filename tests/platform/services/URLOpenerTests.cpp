#include "ServicesTestSupport.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using namespace qx;

TEST_F(ServicesTest, URLOpenerOpensCallsMessagesMailsAndWebPages)
{
    struct Case {
        const char* url;
        bool opens;
    };
    const Case cases[] = {
        { "tel:13800000000", true },
        { "sms:13800000000", true },
        { "mailto:zhang@example.com", true },
        { "http://127.0.0.1:8080/app.html", true },
        { "HTTPS://example.com/下载", true },
        { "tel:", false },
        { "tel:138 0000 0000", false },
        { "mailto:a@b.c\nBcc:x@y.z", false },
        { "ftp://example.com/file", false },
        { "javascript:alert(1)", false },
        { "file:///etc/passwd", false },
        { "13800000000", false },
        { "", false },
    };
    auto& opener = URLOpener::shared();
    std::vector<std::string> opened;
    for (auto& c : cases) {
        EXPECT_EQ(opener.canOpenURL(c.url), c.opens) << c.url;
        EXPECT_EQ(opener.openURL(c.url), c.opens) << c.url;
        if (c.opens)
            opened.push_back(c.url);
    }
    EXPECT_EQ(opener.openedURLs(), opened);
}

TEST_F(ServicesTest, URLOpenerHandsOnlyWebAddressesToTheDesktopAndOnlyWhenSwitchedOn)
{
    // A stand-in xdg-open that appends its arguments, one per line, to a file.
    ScratchFolder folder;
    std::string log = folder.path() + "/opened";
    std::string script = folder.write("xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log + "'; done\n");
    chmod(script.c_str(), 0755);
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (folder.path() + ":" + oldPath).c_str(), 1);

    auto& opener = URLOpener::shared();
    opener.openURL("http://127.0.0.1/off");
    opener.setOpensWebAddressesOnDesktop(true);
    opener.openURL("tel:13800000000");
    // Characters a shell would act on reach the browser as they are.
    std::string tricky = "https://example.com/a?b=1&c=$(touch%20x);d='e'";
    opener.openURL(tricky);

    std::string expected = tricky + "\n";
    std::string content;
    // The browser stand-in writes its log from a process of its own: wait for the log, at most a
    // minute however busy the machine is.
    for (int i = 0; i < 6000 && content != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        content = text.str();
    }
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(content, expected);
    EXPECT_EQ(opener.openedURLs().size(), 3u);
}
