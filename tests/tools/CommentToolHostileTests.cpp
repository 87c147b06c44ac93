// The comment tool lists a thread whose peers sent whatever they liked: messages of types this
// client does not know, voices that are no AMR or run far past the recorder's minute, texts of
// hundreds of kilobytes and texts full of terminal control characters. Each is listed (or skipped)
// at once, bounded, and printed so that it cannot drive the terminal.

#include "tests/app/CommandRunner.h"

#include "devserver/DevServer.h"
#include "platform/base/FileSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

using namespace std::string_literals;

namespace {

TEST(CommentToolHostilePeers, UnknownTypesBadVoicesAndHugeOrControlTextsAreListedAtOnceAndBounded)
{
    devserver::DevServer server;
    std::string error;
    ASSERT_TRUE(server.start(0, &error)) << error;
    auto source = std::filesystem::path(std::getenv("QX_SOURCE_DIR"));
    std::string amr = qx::FileSystem::read((source / "devserver/data/files/voice-message.amr").string()).value_or("");
    ASSERT_GT(amr.size(), 6u);
    size_t amrFrames = (amr.size() - 6) / 32;
    // 100 s of silence-free frames: past the recorder's 60 s and any margin.
    std::string longAmr = amr.substr(0, 6);
    while (longAmr.size() < 6 + 5000 * 32)
        longAmr += amr.substr(6, 32);

    using Message = devserver::DevServer::CommentMessage;
    const char* tpl = devserver::DevServer::emptyThreadTplId;
    const char* instance = devserver::DevServer::emptyThreadInstanceId;
    auto add = [&](Message message) {
        message.userName = "lina";
        server.addCommentMessage(tpl, instance, message);
    };
    for (int type : { 0, 5, 99 })
        add({ .messageType = type, .content = "type " + std::to_string(type) });
    add({ .messageType = 4, .content = "" });
    add({ .messageType = 3, .fileName = "v1.html", .fileBytes = "<html><body>not a voice</body></html>", .recordDuration = 3 });
    add({ .messageType = 3, .fileName = "v2.amr", .fileBytes = std::string(4000, '\x5a'), .recordDuration = 3 });
    add({ .messageType = 3, .fileName = "v3.AMR", .fileBytes = amr, .recordDuration = 2 });
    add({ .messageType = 3, .fileName = "v4.amr", .fileBytes = longAmr, .recordDuration = 5 });
    add({ .messageType = 1, .content = std::string(300000, 'x') });
    add({ .messageType = 1, .content = "red \x1b[31mALERT\x1b[0m\x07\x00 back\\slash\r\nnext\xc2\x9b" "2J"s });

    auto started = std::chrono::steady_clock::now();
    auto list = runCommand(std::string("ASAN_OPTIONS=detect_leaks=0 '") + QXBPM_COMMENT_PROGRAM + "' --server " + server.baseUrl()
        + " --tenant qxdemo --user zhangwei --password qx2026 --instance " + instance + " --tpl " + tpl + " list");
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(list.status, 0) << list.output;
    // Each unknown type once waited 30 s for a file that never came.
    EXPECT_LT(seconds, 25) << list.output;

    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = list.output.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(list.output.substr(at, end - at));
    auto line = [&](const std::string& piece) {
        for (auto& candidate : lines) {
            if (candidate.find(piece) != std::string::npos)
                return candidate;
        }
        return std::string();
    };
    // Unknown types are skipped (the log says so), never listed.
    EXPECT_EQ(line("| unknown |"), "") << list.output;
    EXPECT_EQ(line("| type 99"), "") << list.output;
    EXPECT_NE(line("| video | (file not available)"), "") << list.output;
    // Only the real AMR, named in capitals, is a voice; its WAV holds each frame's 320 bytes.
    std::string wav = "| voice | 2 s voice, " + std::to_string(48 + amrFrames * 320) + " bytes of WAV";
    EXPECT_NE(line(wav), "") << list.output;
    // The WAV lies in the run's private folder, gone once the tool has ended: no path is printed.
    EXPECT_TRUE(line(wav).ends_with(wav)) << line(wav);
    size_t failedVoices = 0;
    for (auto& candidate : lines)
        failedVoices += candidate.find("| voice | (file not available)") != std::string::npos;
    EXPECT_EQ(failedVoices, 3u) << list.output;
    // The long text is kept to its bound.
    std::string bounded = line(std::string(100, 'x'));
    ASSERT_NE(bounded, "");
    EXPECT_NE(bounded.find("| text | " + std::string(4000, 'x')), std::string::npos);
    EXPECT_EQ(bounded.find(std::string(4001, 'x')), std::string::npos);
    // Control characters come out escaped; nothing of them reaches the terminal.
    // Line breaks read as every tool writes them, "\r" and "\n".
    EXPECT_NE(line("red \\x1b[31mALERT\\x1b[0m\\x07\\x00 back\\\\slash\\r\\nnext\\xc2\\x9b2J"), "") << list.output;
    EXPECT_EQ(list.output.find('\x1b'), std::string::npos);
    EXPECT_EQ(list.output.find('\x07'), std::string::npos);
    EXPECT_NE(list.output.find("\n7 messages\n"), std::string::npos) << list.output;
    server.stop();
}

} // namespace
