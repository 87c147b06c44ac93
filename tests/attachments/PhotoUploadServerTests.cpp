// Photos posted to the development server by both roads, one after another as the upload screen
// posts them, and the field's attachments read back.

#include "tests/net/ServerTestFixture.h"

#include "attachments/QXUploadImageViewCell.h"
#include "attachments/UploadTicket.h"
#include "devserver/UploadActions.h"
#include "form/model/QXFormFieldCellModel.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/media/PhotoAlbum.h"
#include "platform/ui/Window.h"

#include <deque>

namespace {

// These three values name one field of one form instance. The ticket's key, the field model and
// the read-back query all use them, so a change to one must reach all three.
constexpr const char* photoFormId = "89f0df2d-6801-5366-ab14-6163cfdb9a17";
constexpr const char* instanceId = "temp_5b1c2d3e-0000-4000-8000-000000000001";
constexpr const char* photoFieldName = "现场照片";

// Posts a batch the way the upload screen does: one cell after another, each started when the one
// before has reported.
class BatchDriver : public QXUploadImageViewCellDelegate {
public:
    // Results and reasons each gain one entry per finished cell, whatever the outcome, so equal
    // indices belong to the same photo. Both are recorded before the next start because
    // startNext() takes the count of results as the next photo's index.
    void uploadImageViewUploadDoneWithOutcome(QXUploadImageViewCell& cell, const QXOutcome& outcome) override
    {
        results.emplace_back(cell.imageName(), outcome.kind());
        reasons.push_back(cell.failureReason());
        startNext();
    }

    void startNext()
    {
        // An empty queue means the last cell has reported; postBatch() waits on this flag.
        if (waiting.empty()) {
            done = true;
            return;
        }
        if (beforeStart)
            beforeStart(results.size());
        // The cell leaves the queue before its upload starts, so a report always finds only the
        // cells still to be posted. The local pointer holds the cell during the call.
        auto cell = waiting.front();
        waiting.pop_front();
        cell->uploadImageWithBaseUrl(baseUrl, field, fileToken, size);
    }

    std::deque<std::shared_ptr<QXUploadImageViewCell>> waiting;
    std::string baseUrl;
    // Either a single token or a dictionary of form fields, depending on the ticket's road;
    // postBatch() fills it.
    qx::Value fileToken;
    std::shared_ptr<QXFormFieldCellModel> field;
    int size { 0 };
    std::vector<std::pair<std::string, QXOutcome::Kind>> results;
    std::vector<std::string> reasons;
    bool done { false };
    // Optional hook, called with 0 before the first photo, 1 before the second and so on, and not
    // called once the queue is empty.
    std::function<void(size_t index)> beforeStart;
};

} // namespace

class PhotoUploadTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        m_window = std::make_shared<qx::Window>();
        m_window->makeKeyAndVisible();
        // The process id keeps test processes that run side by side out of each other's album. A
        // folder left under the same id is removed first, so the album holds just the three photos
        // written below.
        m_album = std::filesystem::temp_directory_path() / ("qx-upload-album-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_album);
        std::filesystem::create_directories(m_album);
        ASSERT_TRUE(qx::PhotoAlbum::shared().setFolder(m_album.string()));
        // Three photos; the second is above the small size's 100 kB so it is scaled.
        for (int i = 0; i < 3; ++i) {
            int side = i == 1 ? 600 : 120;
            qx::BitmapContext bitmap({ static_cast<double>(side), static_cast<double>(side) }, 1, true);
            // The colour changes from one 3 by 3 block to the next, which JPEG compresses poorly,
            // so the 600 pixel photo stays large. For example, the block at (3, 3) gets red
            // 144/255 and green 9/255.
            for (int y = 0; y < side; y += 3)
                for (int x = 0; x < side; x += 3)
                    bitmap.context().fillRect({ double(x), double(y), 3, 3 }, qx::Color(((x * 31 + y * 17) % 255) / 255.0, ((x * y) % 255) / 255.0, i / 3.0));
            ASSERT_TRUE(bitmap.makeImage().writeJPEG((m_album / ("photo" + std::to_string(i + 1) + ".jpg")).string(), 1.0));
        }
        logOn();
        m_field = std::make_shared<QXFormFieldCellModel>();
        m_field->setEntityFormId(photoFormId);
        m_field->setFormInstanceId(instanceId);
        m_field->setFieldName(photoFieldName);
    }

    void TearDown() override
    {
        m_window = nullptr;
        std::filesystem::remove_all(m_album);
        ServerTest::TearDown();
    }

    // Asks for a ticket for the given number of files and waits for the answer. The result is
    // empty when the request fails or the ticket can't be read, so callers check it before use.
    std::optional<UploadTicket> ticket(int count)
    {
        std::optional<UploadTicket> result;
        bool answered = false;
        // ${filename} is sent as it stands; nothing here fills it in, and the object storage test
        // expects it unchanged in the posted key.
        std::string key = std::string("form/tenant1/") + photoFormId + "/" + instanceId + "/" + photoFieldName + "/${filename}";
        QXInternetConnecter::requestWithBaseUrl(dataEndpoint(),
            qx::Value::dictionary({ { "action", "getFileUploadRequest" }, { "count", count }, { "key", key } }),
            [&](const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
                // Set before the outcome is looked at, so that the early return for a failed
                // request also ends the wait.
                answered = true;
                if (!outcome.success()) {
                    if (outcome.wasRefused())
                        ADD_FAILURE() << outcome.message().stringValue();
                    return;
                }
                std::string error;
                result = UploadTicket::fromValue(answer.envelope->data(), &error);
                EXPECT_TRUE(result) << error;
            });
        EXPECT_TRUE(waitFor([&] { return answered; }));
        return result;
    }

    void postBatch(const std::shared_ptr<BatchDriver>& shared, const UploadTicket& ticket, int size)
    {
        BatchDriver& driver = *shared;
        driver.baseUrl = ticket.uploadBaseUrl();
        // The road decides what each cell is handed: all the ticket's form fields, or its first
        // token, which then serves the whole batch.
        if (ticket.road() == UploadTicket::Road::ObjectStorage) {
            driver.fileToken = qx::Value::dictionary();
            for (auto& [key, value] : ticket.aliParams())
                driver.fileToken.set(key, value);
        } else {
            driver.fileToken = ticket.tokens().front();
        }
        driver.field = m_field;
        driver.size = size;
        double x = 0;
        // Every cell is built and queued before the first one starts; otherwise an early report
        // could find the queue empty and end the batch. The cells stand at x 0, 85 and 170, 80
        // wide with a gap of 5.
        for (auto& asset : qx::PhotoAlbum::shared().assets()) {
            auto model = std::make_shared<QXLocalImageModel>();
            model->setImageAsset(asset);
            auto cell = QXUploadImageViewCell::create(qx::Rect(x, 0, 80, 80));
            cell->setLocalImageModel(model);
            cell->setDelegate(shared);
            m_window->addSubview(cell);
            driver.waiting.push_back(cell);
            x += 85;
        }
        // Only the first upload is started here. Each later one is started by the report of the
        // cell before it.
        driver.startNext();
        ASSERT_TRUE(waitFor([&] { return driver.done; }, 120));
    }

    // Asks the server which files the field holds, in the order of its answer, so the tests check
    // what was stored as well as what the cells reported.
    std::vector<std::string> fieldFileNames()
    {
        std::vector<std::string> names;
        bool answered = false;
        QXInternetConnecter::requestWithBaseUrl(dataEndpoint(),
            qx::Value::dictionary({ { "action", "getFileAttachments" }, { "formTplId", photoFormId }, { "instanceId", instanceId }, { "conditionField", photoFieldName } }),
            [&](const QXEnvelopeAnswer& answer, const QXOutcome&) {
                for (auto& item : answer.envelope->data().items())
                    names.push_back(item["FileName"].stringValue());
                answered = true;
            });
        EXPECT_TRUE(waitFor([&] { return answered; }));
        return names;
    }

    std::shared_ptr<qx::Window> m_window;
    std::filesystem::path m_album;
    std::shared_ptr<QXFormFieldCellModel> m_field;
};

TEST_F(PhotoUploadTest, TheTokenRoadPostsEachPhotoToTheServersHandlerInOrder)
{
    // The local variable hides the method of the same name even in its own initializer, hence
    // this->.
    auto ticket = this->ticket(3);
    ASSERT_TRUE(ticket);
    ASSERT_EQ(ticket->road(), UploadTicket::Road::Token);
    server.clearRequests();
    auto shared = std::make_shared<BatchDriver>();
    BatchDriver& driver = *shared;
    postBatch(shared, *ticket, 0);
    constexpr auto stored = QXOutcome::Kind::Succeeded;
    EXPECT_EQ(driver.results, (std::vector<std::pair<std::string, QXOutcome::Kind>> { { "photo1.jpg", stored }, { "photo2.jpg", stored }, { "photo3.jpg", stored } }));

    auto posts = server.requestsForAction("UploadFormAttachment");
    ASSERT_EQ(posts.size(), 3u);
    for (size_t i = 0; i < posts.size(); ++i) {
        SCOPED_TRACE(i);
        std::vector<std::string> names;
        for (auto& [name, value] : posts[i].fields)
            names.push_back(name);
        // Comparing the whole list checks the order of the fields too, and that no further field
        // is sent.
        EXPECT_EQ(names, (std::vector<std::string> { "formId", "conditionField", "token", "instanceId", "metaDatas", "fileId" }));
        EXPECT_EQ(posts[i].field("token"), ticket->tokens().front());
        EXPECT_EQ(posts[i].field("metaDatas"), "[{\"status\":1}]");
        // Stops the test here if the file part is missing, since the lines below read files[0].
        ASSERT_EQ(posts[i].files.size(), 1u);
        EXPECT_EQ(posts[i].files[0].fieldName, "file");
        EXPECT_EQ(posts[i].files[0].fileName, "photo" + std::to_string(i + 1) + ".jpg");
        EXPECT_EQ(posts[i].files[0].contentType, "application/octet-stream");
        // Decoding the received bytes shows that a readable picture arrived. The 600 pixel photo
        // comes as 420 wide, while the 120 pixel ones keep their width.
        EXPECT_EQ(qx::Image::decode(std::vector<std::uint8_t>(posts[i].files[0].content.begin(), posts[i].files[0].content.end())).pixelWidth(),
            i == 1 ? 420 : 120);
    }
    EXPECT_EQ(fieldFileNames(), (std::vector<std::string> { "photo1.jpg", "photo2.jpg", "photo3.jpg" }));
}

TEST_F(PhotoUploadTest, TheObjectStorageRoadPostsTheTicketsFieldsAndAFailedPostIsReported)
{
    // Must come before the ticket is requested, because the ticket says which road the batch
    // takes.
    server.setObjectStorageUploads(true);
    auto ticket = this->ticket(3);
    ASSERT_TRUE(ticket);
    ASSERT_EQ(ticket->road(), UploadTicket::Road::ObjectStorage);
    server.clearRequests();
    // The storage service refuses the second post with 500, as it may under load.
    auto shared = std::make_shared<BatchDriver>();
    BatchDriver& driver = *shared;
    // The fault is set when one result is in, just before photo2 starts. Set before the batch, it
    // would strike photo1 instead.
    driver.beforeStart = [&](size_t index) {
        if (index == 1)
            server.setFault(devserver::FaultKind::ServerError, { devserver::objectStoragePath, 1 });
    };
    postBatch(shared, *ticket, 1);
    constexpr auto stored = QXOutcome::Kind::Succeeded;
    // A refused post doesn't end the batch: the driver records it and goes on to photo3.
    EXPECT_EQ(driver.results, (std::vector<std::pair<std::string, QXOutcome::Kind>> { { "photo1.jpg", stored }, { "photo2.jpg", QXOutcome::Kind::Refused }, { "photo3.jpg", stored } }));
    EXPECT_NE(driver.reasons[1].find("500"), std::string::npos) << driver.reasons[1];

    std::vector<devserver::LoggedRequest> posts;
    for (auto& request : server.requests()) {
        if (request.path == devserver::objectStoragePath)
            posts.push_back(request);
    }
    // The refused post is logged as well, so three are expected although only two files are
    // stored.
    ASSERT_EQ(posts.size(), 3u);
    std::vector<std::string> names;
    for (auto& [name, value] : posts[0].fields)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string> { "key", "policy", "OSSAccessKeyId", "success_action_status", "signature" }));
    // The key is the same pattern the ticket was requested with; the photo's own name travels with
    // the file part.
    EXPECT_EQ(posts[0].field("key"), std::string("form/tenant1/") + photoFormId + "/" + instanceId + "/" + photoFieldName + "/${filename}");
    EXPECT_EQ(posts[0].files.at(0).fileName, "photo1.jpg");
    // The refused photo2 leaves no attachment behind, and the other two keep their order.
    EXPECT_EQ(fieldFileNames(), (std::vector<std::string> { "photo1.jpg", "photo3.jpg" }));
}
