/*
 * Runs attachment downloads, portraits, menu icons and drawn text pictures against a development
 * server, and compares three things: what the caller's block hears, what lands on disk, and what
 * the server logged. Attachment tests log on first, because the cache lies below the session's
 * position folder. The download() helper then turns one asynchronous call into a plain value that
 * the tests inspect. Tests clear the request log before a step whose requests they count, so the
 * order of those calls matters. The text picture tests also depend on icon data kept between
 * tests, which their fixture drops before and after each run.
 */
#include "ServerTestFixture.h"

#include "attachments/QXAttachmentsModel.h"
#include "foundation/QXCommonUtil.h"
#include "attachments/UIImageViewAttachmentCache.h"
#include "attachments/QXDataServiceAttachments.h"
#include "net/QXDataService.h"
#include "platform/base/Bundle.h"
#include "platform/base/PropertyList.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/ui/ImageView.h"

using qx::Value;

namespace {

// These ids must match the server's data set: the attachment ids need a stored file each, and
// userWithoutPortraitId must belong to a user for whom the server has no portrait.
constexpr const char* customerFormId = "89f0df2d-6801-5366-ab14-6163cfdb9a17";
constexpr const char* customerInstanceId = "9b6ae238-5b67-5b6b-bdab-7e7bdfbd2607";
constexpr const char* sitePhotoId = "10001069-5a21-5c0a-81e5-4112832de813";
constexpr const char* voiceId = "e830e586-50ed-5f87-847d-fb67f1b24495";
constexpr const char* meetingNotesId = "3b3087f5-3029-5480-9a05-65963efd5212";
constexpr const char* demoUserId = "626e5d46-04ea-5c63-a530-2b98e96739fd";
constexpr const char* userWithoutPortraitId = "e8b80df8-fd8f-53ab-8e8f-51e42b400dfb";

// The keys are spelled as the model's dictionary input expects them. The instance is fixed here,
// so a test that needs another one sets it on the returned record.
std::shared_ptr<QXAttachmentsModel> attachment(const char* id, const char* fileName, const char* formId = customerFormId)
{
    return QXBaseModel::modelWithDicData<QXAttachmentsModel>(
        Value::dictionary({ { "Id", id }, { "FileName", fileName }, { "FormId", formId }, { "InstanceId", customerInstanceId } }));
}

// The bytes of a file of the development server's data set.
std::vector<uint8_t> bytesOfFile(const char* name)
{
    // A file that cannot be read gives an empty vector instead of stopping the test, so a wrong
    // name shows up later in the comparison.
    auto data = qx::FileSystem::read(devserver::DevServer::defaultDataDirectory() + "/files/" + name).value_or(std::string());
    return { data.begin(), data.end() };
}

// What one download told its caller. The outcome stays empty until the completion block has run,
// which separates "not answered" from "answered with failure".
struct Download {
    std::optional<std::string> data;
    bool success { false };
    std::optional<QXOutcome> outcome;
    QXDataServiceAttachments::CleanupBlock cleanup;
    bool ended { false };
    // True when the block ran before the download call returned, which is how an answer from the
    // cache is told from one that came over the network.
    bool endedAtOnce { false };
    std::vector<std::pair<uint64_t, uint64_t>> progress;
};

} // namespace

class AttachmentFileTest : public ServerTest {
protected:
    // A width of 0 asks for the whole file and another width for a thumbnail. The blocks write
    // into the local result by reference, which is why the method waits for the end before it
    // returns.
    Download download(const std::shared_ptr<QXAttachmentsModel>& record, int64_t width)
    {
        Download result;
        QXDataServiceAttachments::downloadFileWithAttachmentModel(
            record, width, [&](uint64_t received, uint64_t total, const std::string&) { result.progress.emplace_back(received, total); },
            [&](const std::optional<std::string>& data, const QXOutcome& outcome, QXDataServiceAttachments::CleanupBlock cleanup) {
                result.data = data;
                result.success = outcome.success();
                result.outcome = outcome;
                result.cleanup = std::move(cleanup);
                result.ended = true;
            });
        // This has to be read before the wait below; afterwards a network answer would have set
        // the flag as well.
        result.endedAtOnce = result.ended;
        EXPECT_TRUE(waitFor([&] { return result.ended; }));
        settle();
        return result;
    }

    // Builds the path from the session's current position folder, so it is meaningful only after
    // logOn().
    std::string cached(const std::string& relative) { return qx::FileSystem::join(session->positionFolder(), "Attachments/" + relative); }
    // Counts fetches of the file itself, apart from the downloadFileAttachments action that comes
    // before them. rfind with position 0 matches only at the start of the path, and each
    // comparison adds 0 or 1.
    size_t fileFetches() const
    {
        size_t count = 0;
        for (auto& request : server.requests())
            count += request.path.rfind("/BPMService/Files/", 0) == 0;
        return count;
    }
};

TEST_F(AttachmentFileTest, WholeFilesAndThumbnailsAreCachedApartAndServedFromTheCache)
{
    logOn();
    auto photo = attachment(sitePhotoId, "现场照片.png");
    auto whole = download(photo, 0);
    ASSERT_TRUE(whole.success);
    ASSERT_TRUE(whole.data && !whole.data->empty());
    EXPECT_TRUE(whole.cleanup);
    // A request for the whole file carries no size parameter at all, not an empty one.
    EXPECT_FALSE(server.requestsForAction("downloadFileAttachments")[0].hasField("p"));
    std::string wholePath = cached(std::string(customerFormId) + "/" + customerInstanceId + "/现场照片.png");
    EXPECT_EQ(qx::FileSystem::read(wholePath), whole.data);
    ASSERT_FALSE(whole.progress.empty());
    // The last progress report must have received equal to total, and both equal to the number of
    // bytes delivered.
    EXPECT_EQ(whole.progress.back(), std::make_pair(uint64_t(whole.data->size()), uint64_t(whole.data->size())));

    auto thumbnail = download(photo, 150);
    ASSERT_TRUE(thumbnail.success);
    // The requested width is doubled: 150 becomes "@300w". The same text is put before the cached
    // file's name, so the thumbnail and the whole picture do not overwrite each other.
    EXPECT_EQ(server.requestsForAction("downloadFileAttachments")[1].field("p"), "@300w");
    EXPECT_TRUE(qx::FileSystem::exists(cached(std::string(customerFormId) + "/" + customerInstanceId + "/@300w现场照片.png")));

    // The second call answers from the file before it returns.
    server.clearRequests();
    // The log was cleared just before, so an empty log afterwards proves that this answer came
    // from the disk alone.
    auto again = download(photo, 0);
    EXPECT_TRUE(again.endedAtOnce);
    EXPECT_EQ(again.data, whole.data);
    EXPECT_TRUE(server.requests().empty());

    // The clean-up keeps the file with YES and deletes it with NO, so the next call fetches again.
    again.cleanup(true);
    EXPECT_TRUE(qx::FileSystem::exists(wholePath));
    again.cleanup(false);
    EXPECT_FALSE(qx::FileSystem::exists(wholePath));
    download(photo, 0);
    // The log still starts at the clearing above and the cached answer added nothing to it, so the
    // single fetch belongs to the download after the deletion.
    EXPECT_EQ(fileFetches(), 1u);
}

TEST_F(AttachmentFileTest, VoiceFilesAreStoredAsWavAndOnlyALowerCaseExtensionConverts)
{
    logOn();
    auto voice = download(attachment(voiceId, "v.amr"), 0);
    ASSERT_TRUE(voice.success);
    ASSERT_TRUE(voice.data);
    // "RIFF" opens a WAV file, so the caller receives converted audio, not the bytes the server
    // sent.
    EXPECT_EQ(voice.data->substr(0, 4), "RIFF");
    std::string wavPath = cached(std::string(customerFormId) + "/" + customerInstanceId + "/v.wav");
    EXPECT_EQ(qx::FileSystem::read(wavPath), voice.data);
    // Only the converted copy stays on disk. The look-up of "v.amr" must therefore turn the name
    // into "v.wav" too, or the second call below would go to the server again.
    EXPECT_FALSE(qx::FileSystem::exists(cached(std::string(customerFormId) + "/" + customerInstanceId + "/v.amr")));

    server.clearRequests();
    auto again = download(attachment(voiceId, "v.amr"), 0);
    EXPECT_TRUE(again.endedAtOnce);
    EXPECT_EQ(again.data, voice.data);

    // The same voice as another instance's attachment, its name in capitals (in one instance the id
    // is one file, under the name it was first kept under).
    auto upperCase = attachment(voiceId, "V.AMR");
    upperCase->setInstanceId(Value("another-instance"));
    auto upper = download(upperCase, 0);
    ASSERT_TRUE(upper.data);
    // These six bytes are the header of an AMR file. With the extension in capitals the data
    // passes through unconverted and keeps its own name in the cache.
    EXPECT_EQ(upper.data->substr(0, 6), "#!AMR\n");
    EXPECT_TRUE(qx::FileSystem::exists(cached(std::string(customerFormId) + "/another-instance/V.AMR")));

    // A file named as a voice message that holds no AMR audio is a failed download, not an empty
    // recording kept in the cache.
    auto notVoice = download(attachment(meetingNotesId, "n.amr"), 0);
    EXPECT_TRUE(notVoice.ended);
    EXPECT_FALSE(notVoice.success);
    EXPECT_FALSE(notVoice.data.has_value());
    EXPECT_FALSE(notVoice.cleanup);
    // Looks for the ".wav" name because that is where a converted recording would have been
    // stored.
    EXPECT_FALSE(qx::FileSystem::exists(cached(std::string(customerFormId) + "/" + customerInstanceId + "/n.wav")));
}

TEST_F(AttachmentFileTest, FailedDownloadsAreNeitherCachedNorReportedAsFiles)
{
    logOn();
    // Each case prepares one way for the server to fail and names the outcome kind the caller must
    // hear. The checks after the download are the same for all of them.
    struct Case {
        const char* name;
        QXOutcome::Kind heard;
        std::function<void()> arrange;
    } cases[] = {
        { "error page instead of the file", QXOutcome::Kind::UnreadableAnswer, [&] {
             devserver::CannedAnswer redirect;
             redirect.target = "downloadFileAttachments";
             // One use is enough, as the redirect replaces a single answer. It sends the client to
             // a path with no file behind it, where an error page arrives in place of the picture.
             redirect.count = 1;
             redirect.status = 302;
             redirect.headers.emplace_back("Location", server.baseUrl() + "/BPMService/Files/no-such-file/x.png");
             server.setCannedAnswer(redirect);
         } },
        // The server's refusal reaches the caller as itself, with its message.
        { "answer without a file address", QXOutcome::Kind::Refused, [&] {
             devserver::CannedAnswer refusal;
             refusal.target = "downloadFileAttachments";
             refusal.count = 1;
             // The refusal is in the envelope's success flag, and there is no file address to go
             // on with.
             refusal.body = R"({"dto":{"success":false,"message":"文件不存在！"}})";
             server.setCannedAnswer(refusal);
         } },
        { "network failure", QXOutcome::Kind::TransportFailed, [&] { server.setFault(devserver::FaultKind::DropConnection, { "downloadFileAttachments", -1 }); } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown = {};
        c.arrange();
        auto result = download(attachment(sitePhotoId, "现场照片.png"), 0);
        // Must happen before the next case: a fault with count -1 does not run out by itself and
        // would spoil later downloads.
        server.clearFaults();
        server.clearCannedAnswers();
        EXPECT_TRUE(result.ended);
        EXPECT_FALSE(result.success);
        ASSERT_TRUE(result.outcome.has_value());
        EXPECT_EQ(result.outcome->kind(), c.heard);
        EXPECT_FALSE(result.data.has_value());
        EXPECT_FALSE(result.cleanup);
        // All cases use the same record and so the same path. A file left by one of them would be
        // found here.
        EXPECT_FALSE(qx::FileSystem::exists(cached(std::string(customerFormId) + "/" + customerInstanceId + "/现场照片.png")));
    }
}

TEST_F(AttachmentFileTest, ServerNamesStayInsideTheCacheFolder)
{
    logOn();
    // The closing slash belongs to the prefix; without it a sibling folder whose name merely
    // begins with "Attachments" would pass the check.
    std::string folder = qx::FileSystem::join(session->positionFolder(), "Attachments") + "/";
    struct Case {
        const char* formId;
        const char* instanceId;
        const char* fileName;
    } cases[] = {
        { "..", "..", "../../../evil.png" },
        { "a/../../b", "/etc", "passwd" },
        { "F", "I", ".." },
    };
    for (auto& c : cases) {
        auto record = QXBaseModel::modelWithDicData<QXAttachmentsModel>(
            Value::dictionary({ { "Id", "x" }, { "FileName", c.fileName }, { "FormId", c.formId }, { "InstanceId", c.instanceId } }));
        // The path is only computed here, so nothing is requested and the record's id need not
        // exist on the server.
        auto path = QXDataServiceAttachments::attachmentCachePath(*record, 0);
        ASSERT_TRUE(path.has_value()) << c.fileName;
        EXPECT_EQ(path->rfind(folder, 0), 0u) << *path;
        // Below the folder there must be exactly form, instance and file name, which makes two
        // slashes. Joined as they stand, "a/../../b", "/etc" and "passwd" would give six, so each
        // name has to shrink to a single path segment.
        EXPECT_EQ(std::count(path->begin() + folder.size(), path->end(), '/'), 2) << *path;
    }

    // Without a unit or position there is no cache: the file is fetched and reported, not stored.
    session->currentUser()->setOuName(Value());
    // The position folder needs the unit's name, so taking it away turns the cache off while the
    // session stays logged on.
    auto uncached = download(attachment(sitePhotoId, "现场照片.png"), 0);
    EXPECT_TRUE(uncached.success);
    EXPECT_TRUE(uncached.data && !uncached.data->empty());
    // The block must exist and be callable even though there is no cached copy to delete.
    uncached.cleanup(false);
}

TEST_F(AttachmentFileTest, PortraitsComeFromTheServerOrFallBackToTextAvatars)
{
    logOn();
    // A picture comes in every case; the outcome tells the user's own portrait from a stand-in, and
    // a stand-in for a server that could not be asked from one for a user without a portrait.
    struct Case {
        const char* name;
        Value userId;
        bool connectionDrops;
        QXOutcome::Kind kind;
        // The number of requests expected for the user's record. The first two ids are answered
        // without asking the server. The count is exact, except for the dropped connection, where
        // it is a lower bound.
        size_t headImageRequests;
    } cases[] = {
        { "all-zero id", QXDataService::noneId, false, QXOutcome::Kind::Failed, 0 },
        { "missing id", Value(), false, QXOutcome::Kind::Failed, 0 },
        { "user without portrait", userWithoutPortraitId, false, QXOutcome::Kind::Failed, 1 },
        { "server not reached", demoUserId, true, QXOutcome::Kind::TransportFailed, 1 },
        { "user with portrait", demoUserId, false, QXOutcome::Kind::Succeeded, 1 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        if (c.connectionDrops)
            server.setFault(devserver::FaultKind::DropConnection, { "getUserHeadImage", -1 });
        std::optional<QXOutcome> outcome;
        qx::Image image;
        QXDataServiceAttachments::getUserPortraitImageWithUserName("李 娜", c.userId, 40, [&](const qx::Image& picture, const QXOutcome& heard) {
            image = picture;
            outcome = heard;
        });
        ASSERT_TRUE(waitFor([&] {
            QXDataService::waitForTextImages();
            return outcome.has_value();
        }));
        settle();
        server.clearFaults();
        EXPECT_EQ(outcome->kind(), c.kind);
        EXPECT_FALSE(image.isNull());
        // A read whose connection broke may be tried again by the client.
        if (c.connectionDrops)
            EXPECT_GE(server.requestsForAction("getUserHeadImage").size(), c.headImageRequests);
        else
            EXPECT_EQ(server.requestsForAction("getUserHeadImage").size(), c.headImageRequests);
    }

    // The second time the record is asked for again, but the file comes from the cache.
    server.clearRequests();
    bool again = false;
    QXDataServiceAttachments::getUserPortraitImageWithUserName("张伟", demoUserId, 40, [&](const qx::Image&, const QXOutcome& outcome) { again = outcome.success(); });
    ASSERT_TRUE(waitFor([&] { return again; }));
    settle();
    EXPECT_EQ(server.requestsForAction("getUserHeadImage").size(), 1u);
    // This relies on the "user with portrait" case above, which left the portrait in the cache.
    EXPECT_EQ(fileFetches(), 0u);
}

TEST(TextPictures, LettersColoursAndDocumentIcons)
{
    // With type 1 a text is treated as a name: "王小明" keeps its last two characters, while "Red
    // Sky" gives the initials of its words. Outer spaces are dropped first, so "  Bob  " becomes
    // "Bob" and then "ob". The other types take the first two characters, and an emoji counts as
    // one character although it takes several bytes: "A😀B" gives "A😀".
    struct LetterCase {
        const char* text;
        int64_t type;
        const char* letters;
    } letterCases[] = {
        { "王小明", 1, "小明" },
        { "Red Sky", 1, "RS" },
        { "李", 1, "李" },
        { "", 1, "" },
        { " Red Sky", 1, "RS" },
        { "Red  Sky ", 1, "RS" },
        { "  Bob  ", 1, "ob" },
        { "   ", 1, "   " },
        { "客户信息", 0, "客户" },
        { "客户信息", 2, "客户" },
        { "A😀B", 0, "A😀" },
    };
    for (auto& c : letterCases)
        EXPECT_EQ(QXDataService::textImageLetters(c.text, c.type), c.letters) << "[" << c.text << "]";

    // The first character is read as a hexadecimal digit and four neighbouring digits share a
    // colour: "3" gives 0, "4" gives 1, and "B" is 11, which gives 11 / 4 = 2. A missing id, an
    // empty one or a first character that is no hexadecimal digit falls back to 0.
    struct ColourCase {
        Value id;
        int index;
    } colourCases[] = { { "0abc", 0 }, { "3", 0 }, { "4", 1 }, { "8", 2 }, { "B", 2 }, { "b", 2 }, { "F", 3 }, { "", 0 },
        { Value(), 0 }, { "zeta", 0 } };
    for (auto& c : colourCases)
        EXPECT_EQ(QXDataService::colorIndexForId(c.id), c.index) << c.id.description();

    // Capitals make no difference, as "DOC" shows. An empty or unlisted extension gets the
    // "icon_files_unknow" picture, whose spelling here is the one the look-up returns.
    struct IconCase {
        const char* extension;
        const char* image;
    } iconCases[] = { { "docx", "icon_document_word" }, { "DOC", "icon_document_word" }, { "wps", "icon_document_word" },
        { "xlsx", "icon_document_excel" }, { "tiff", "icon_document_image" }, { "jpeg", "icon_document_image" },
        { "rtf", "icon_document_txt" }, { "pdf", "icon_document_pdf" }, { "pptx", "icon_document_ppt" },
        { "shtml", "icon_document_html" }, { "amr", "icon_files_music" }, { "rmvb", "icon_files_video" },
        { "gz", "icon_files_zip" }, { "", "icon_files_unknow" }, { "exe", "icon_files_unknow" } };
    for (auto& c : iconCases)
        EXPECT_EQ(QXDataService::getImageNameWithFilePostfix(c.extension), c.image) << c.extension;
}

TEST(MenuIcons, MenuTextsFindTheirPicturesForRowsAndTiles)
{
    // The names are built as the icon look-up builds them: "(icon)" for rows, "Navigation(icon)" for
    // main-menu tiles. Every entry of the map must name a picture of both kinds.
    auto bytes = qx::FileSystem::read(qx::Bundle::mainBundle().pathForResource("MenuImageMap", "json"));
    ASSERT_TRUE(bytes);
    Value map = QXCommonUtil::jsonWithData(*bytes);
    ASSERT_TRUE(map.isDictionary());
    for (auto& key : map.keys()) {
        SCOPED_TRACE(key);
        for (const char* prefix : { "", "Navigation" }) {
            // Each key is used as its own query, so the name under test comes from the real
            // look-up and is not put together by the test.
            std::string name = QXCommonUtil::getBestMatchValueForKey(key, map, prefix).stringValue();
            EXPECT_FALSE(qx::ImageCatalog::named(name).isNull()) << name;
        }
    }

    // Menu texts of the demonstration tenant take the most fitting entry; a text no entry fits has
    // no icon and is drawn instead.
    struct Case {
        const char* text;
        const char* name;
    } cases[] = { { "客户信息登记", "(menu_customer)" }, { "请假审批", "(menu_leave)" }, { "审批中心", "(menu_approval)" },
        { "费用报销流程", "(menu_expense)" }, { "合同审批", "(menu_contract)" }, { "轨迹回放", "(menu_track)" } };
    for (auto& c : cases)
        EXPECT_EQ(QXCommonUtil::getBestMatchValueForKey(c.text, map, ""), Value(c.name)) << c.text;
    EXPECT_TRUE(QXCommonUtil::getBestMatchValueForKey("厂区平面图", map, "").isNone());
}

// The icon map and the remembered icon names outlive a single test, so the fixture drops them on
// both sides of each one.
class TextPictureTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // Earlier tests may have read the application's icon map and another Documents folder's icons.
        QXDataService::forgetIconData();
    }
    void TearDown() override
    {
        // Forgotten before the base class cleans up, so that no later test sees the one-entry map
        // used here.
        QXDataService::forgetIconData();
        ServerTest::TearDown();
    }

    // Asks for one picture and delivers it by hand. The drawing is waited for first and the main
    // loop runs second, because the block is queued for the main loop and must not have run when
    // the call returns.
    qx::Image picture(const Value& text, int64_t type, bool* success = nullptr)
    {
        std::optional<qx::Image> result;
        // By the colour rule tested above, an id starting with "4" selects colour index 1.
        QXDataService::getImageWithText(text, "4abc", qx::Size(30, 30), type, [&](const qx::Image& image, const QXOutcome& outcome) {
            result = image;
            if (success)
                *success = outcome.success();
        });
        EXPECT_FALSE(result.has_value()) << "the block runs later, on the main queue";
        QXDataService::waitForTextImages();
        qx::RunLoop::main().runUntilIdle();
        EXPECT_TRUE(result.has_value());
        return result.value_or(qx::Image());
    }
};

TEST_F(TextPictureTest, MatchedIconsAreRememberedAndOtherTextsAreDrawn)
{
    // A resource folder whose icon map names one icon.
    std::string resources = qx::FileSystem::join(qx::FileSystem::documentsDirectory(), "../Resources");
    qx::FileSystem::createDirectories(resources);
    qx::FileSystem::writeAtomically(qx::FileSystem::join(resources, "MenuImageMap.json"), R"({"客户管理":"customer"})");
    // The main bundle is shared by the whole process, so its former path is kept here and put back
    // at the end.
    std::string previous = qx::Bundle::mainBundle().resourcePath();
    qx::Bundle::mainBundle().setResourcePath(resources);

    bool success = false;
    // The text only contains the map's key "客户管理", so the match is by part of the text. Type 2
    // asks for the tile variant, which puts "Navigation" before both the remembered key and the
    // icon name.
    picture("华东客户管理中心", 2, &success);
    EXPECT_TRUE(success);
    Value icons = qx::PropertyList::readFile(qx::FileSystem::documentsPath("MenuImageIcon"));
    EXPECT_EQ(icons.get("Navigation华东客户管理中心"), Value("Navigation(customer)"));

    // A text without an icon is drawn; the drawn picture is twice the size in pixels.
    qx::Image drawn = picture("采购", 0, &success);
    EXPECT_TRUE(success);
    ASSERT_FALSE(drawn.isNull());
    // Only texts that found an icon are written to the remembered list; a drawn text must not
    // appear there.
    EXPECT_FALSE(qx::PropertyList::readFile(qx::FileSystem::documentsPath("MenuImageIcon")).contains("采购"));
    EXPECT_FALSE(picture("张三", 1).isNull());

    qx::Bundle::mainBundle().setResourcePath(previous);
}

TEST_F(AttachmentFileTest, ImageViewsShowThePictureOrTheFailureImageAndDropUndecodableFiles)
{
    logOn();
    auto photoView = std::make_shared<qx::ImageView>();
    auto notesView = std::make_shared<qx::ImageView>();
    qx::Image placeholder = qx::ImageCatalog::named("icon_image_add");
    setImageWithAttachmentModel(photoView, attachment(sitePhotoId, "现场照片.png"), {}, 0, placeholder, qx::Image());
    // The placeholder is set during the call itself, before anything has been downloaded.
    EXPECT_TRUE(photoView->image().isIdenticalTo(placeholder));
    auto notes = attachment(meetingNotesId, "会议纪要.txt");
    // No failure image is passed here, yet the view must show one at the end, so the call has to
    // supply its own.
    setImageWithAttachmentModel(notesView, notes, {}, 0, qx::Image(), qx::Image());
    // Both conditions are needed: the server logs a fetch before the client has its answer, so the
    // count alone could be reached while the files are still on their way.
    ASSERT_TRUE(waitFor([&] { return fileFetches() == 2 && qx::HTTPClient::shared().operationCount() == 0; }));
    settle();

    EXPECT_FALSE(photoView->image().isNull());
    EXPECT_FALSE(photoView->image().isIdenticalTo(placeholder));
    // The expected width is taken from the source file itself, which shows that the whole picture
    // was loaded and not a thumbnail.
    EXPECT_EQ(photoView->image().size().width, qx::Image::decode(bytesOfFile("site-photo.png")).size().width);
    // A text file is no picture: the failure image shows and the cached copy goes.
    EXPECT_FALSE(notesView->image().isNull());
    EXPECT_FALSE(qx::FileSystem::exists(*QXDataServiceAttachments::attachmentCachePath(*notes, 0)));
}
