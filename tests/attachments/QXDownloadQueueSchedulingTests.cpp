#include "QueuedFilesTestSupport.h"

using qx::Value;
using namespace downloads;

class SchedulingTest : public QueuedFilesTest {
protected:
    // Each record's state and whether its request runs: "A0+" is record A, running, its request
    // started; "C1-" is C waiting with a request that does not run.
    static std::vector<std::string> states(const QXFilesDownloadManage& queue)
    {
        std::vector<std::string> result;
        for (auto& record : queue.fileList()) {
            bool executing = false;
            for (auto& request : queue.downingList()) {
                if (QXFilesDownloadManage::recordOf(request) == record)
                    executing = request->isExecuting();
            }
            result.push_back(record->fileName().stringValue() + std::to_string(static_cast<int>(record->downloadState())) + (record->error() ? "!" : "")
                + (executing ? "+" : "-"));
        }
        return result;
    }
};

TEST_F(SchedulingTest, TheLimitRunsTheFirstRecordsAndUserActionsMoveTheSlots)
{
    auto queue = queueOf({ "A", "B", "C" }, 2);
    using Names = std::vector<std::string>;
    EXPECT_EQ(states(*queue), (Names { "A2-", "B2-", "C2-" }));
    EXPECT_FALSE(queue->isExitDownloadingTask());

    queue->downloadAllTempFiles();
    EXPECT_EQ(states(*queue), (Names { "A0+", "B0+", "C1-" }));
    EXPECT_EQ(queue->downingList().size(), 3u);

    // Pausing A lets C run; resuming A makes C, the last running record, wait again.
    auto requestA = requestFor(*queue, "A");
    queue->stopRequest(requestA);
    EXPECT_TRUE(requestA->isCancelled());
    EXPECT_EQ(states(*queue), (Names { "A2-", "B0+", "C0+" }));
    queue->resumeRequest(requestFor(*queue, "A"));
    EXPECT_EQ(states(*queue), (Names { "A0+", "B0+", "C1-" }));

    // A waiting record resumed by the user runs at once, ahead of the queue order.
    queue->resumeRequest(requestFor(*queue, "C"));
    EXPECT_EQ(states(*queue), (Names { "A0+", "B1-", "C0+" }));

    // Lowering the limit keeps the first running record in queue order.
    queue->setMaxCount(3);
    EXPECT_EQ(states(*queue), (Names { "A0+", "B0+", "C0+" }));
    queue->setMaxCount(1);
    EXPECT_EQ(states(*queue), (Names { "A0+", "B1-", "C1-" }));

    // A network pause cancels every request and keeps the states; the next pass restarts them.
    queue->stopAllDownloadingRequest();
    qx::RunLoop::main().runUntilIdle();
    EXPECT_EQ(states(*queue), (Names { "A0-", "B1-", "C1-" }));
    EXPECT_TRUE(queue->isExitDownloadingTask());
    queue->resumeAllDownloadingRquests();
    EXPECT_EQ(states(*queue), (Names { "A0+", "B1-", "C1-" }));

    queue->stopAllTempFiles();
    EXPECT_EQ(states(*queue), (Names { "A2-", "B2-", "C2-" }));
    EXPECT_FALSE(queue->isExitDownloadingTask());

    // Deleting a queued download removes its files and record; clearing the queue empties "Temp".
    queue->downloadAllTempFiles();
    queue->deleteRequest(requestFor(*queue, "A"));
    EXPECT_EQ(states(*queue), (Names { "B0+", "C1-" }));
    EXPECT_FALSE(qx::FileSystem::exists(positionPath("Temp/F/I/A.download")));
    queue->clearAllRquests();
    EXPECT_TRUE(queue->fileList().empty());
    EXPECT_TRUE(queue->downingList().empty());
    EXPECT_TRUE(qx::FileSystem::isDirectory(positionPath("Temp")));
    EXPECT_TRUE(qx::FileSystem::contentsOfDirectory(positionPath("Temp")).empty());
}

TEST_F(SchedulingTest, ProgressCountsTheHeldBytesFirstAndLengthsOnlyGrow)
{
    auto queue = queueOf({ "A" }, 1);
    queue->downloadAllTempFiles();
    auto request = requestFor(*queue, "A");
    auto record = QXFilesDownloadManage::recordOf(request);
    record->setFileLength(Value("1000"));
    qx::HTTPHeaders headers;
    headers.add("Content-Length", "400");
    queue->requestDidReceiveResponseHeaders(request, headers);
    EXPECT_EQ(record->fileLength(), Value("1000"));
    headers.set("Content-Length", "5000");
    queue->requestDidReceiveResponseHeaders(request, headers);
    EXPECT_EQ(record->fileLength(), Value("5000"));
    EXPECT_EQ(qx::PropertyList::readFile(positionPath("Temp/F/I/A.download")).get("fileLength"), Value("5000"));

    queue->requestDidReceiveBytes(request, 300);
    queue->requestDidReceiveBytes(request, 50);
    EXPECT_EQ(record->fileReceivedSize(), Value("350"));
}
