/*
 * Checks the records that describe attachments and downloaded files, and the call that loads an
 * attachment's picture into an image view. Records are built from dictionaries, as by recordOf,
 * and a form field's control type then decides what a record asks the server for. The picture
 * tests compare pixels through samePicture, so they need the test server and its data files.
 * Session state and the factory for field records are shared by the whole program, so a test that
 * installs one takes it out again at its end.
 */
#include "DownloadTestSupport.h"

#include "attachments/QXFileModel.h"
#include "attachments/UIImageViewAttachmentCache.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageCatalog.h"
#include "platform/ui/ImageView.h"

using qx::Value;
using namespace downloads;

namespace {

std::shared_ptr<QXAttachmentsModel> recordOf(Value dictionary)
{
    return QXBaseModel::modelWithDicData<QXAttachmentsModel>(dictionary);
}

std::shared_ptr<QXFormFieldCellModel> fieldOfType(int controlType)
{
    auto field = std::make_shared<QXFormFieldCellModel>();
    field->setControlTypes(Value(controlType));
    return field;
}

// Two pictures are the same when their PNG encodings match byte for byte. A null picture equals
// nothing, not even another null one, so a picture that failed to decode cannot pass as a match.
bool samePicture(const qx::Image& a, const qx::Image& b)
{
    return !a.isNull() && !b.isNull() && a.pngData() == b.pngData();
}

// The span only borrows the string's bytes, so the string has to live until decode returns; a
// temporary passed by the caller does.
qx::Image pictureOf(const std::string& bytes)
{
    return qx::Image::decode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

} // namespace

TEST(QXAttachmentsModel, FileIdsIconsAndDownloadParametersByKindOfRecord)
{
    // An Id equal to noFileId means there is no file on the server, so no remote name results. The
    // isSelected in the dictionary is not taken over either.
    auto withoutFile = recordOf(Value::dictionary({ { "Id", QXAttachmentsModel::noFileId }, { "fileName", "a.pdf" }, { "isSelected", true } }));
    EXPECT_TRUE(withoutFile->remoteFileName().isNone());
    EXPECT_FALSE(withoutFile->isSelected());
    // A remoteFileName given in the dictionary is kept even when the Id says there is no file.
    auto withoutFileButNamed = recordOf(Value::dictionary({ { "Id", QXAttachmentsModel::noFileId }, { "remoteFileName", "r9" } }));
    EXPECT_EQ(withoutFileButNamed->remoteFileName(), Value("r9"));

    auto photo = recordOf(Value::dictionary({ { "Id", "p1" }, { "FileName", "a.jpg" }, { "FormId", "F" }, { "InstanceId", "I" } }));
    EXPECT_EQ(photo->remoteFileName(), Value("p1"));
    EXPECT_EQ(photo->imageName(), "icon_document_image");
    // Control type 7 yields no download parameters, while type 11 below yields a dictionary for
    // the same record.
    photo->setAttachmentsFieldModel(fieldOfType(7));
    EXPECT_TRUE(photo->requestParams().isNone());
    // The parameters expected below carry p2, so they follow the current remote name and not the
    // Id p1 the record was built with.
    photo->setRemoteFileName(Value("p2"));
    photo->setAttachmentsFieldModel(fieldOfType(11));
    EXPECT_EQ(photo->requestParams(), Value::dictionary({ { "action", "downloadFileAttachments" }, { "formTplId", "F" }, { "fileId", "p2" } }));
    EXPECT_EQ(photo->dictionary().get("imageName"), Value("icon_document_image"));

    // Article attachments treat noFileId differently from the records above: it stays as the
    // remote name and is sent as fileId.
    auto article = QXAttachmentsModel::articleAttachmentWithDicData(Value::dictionary({ { "Id", QXAttachmentsModel::noFileId }, { "instanceId", "A1" } }));
    EXPECT_EQ(article->fileName(), Value("unKownFile"));
    EXPECT_EQ(article->imageName(), "icon_files_unknow");
    EXPECT_EQ(article->remoteFileName(), Value(QXAttachmentsModel::noFileId));
    EXPECT_EQ(article->requestParams(), Value::dictionary({ { "action", "getAttachmentOfArticleById" }, { "fileId", QXAttachmentsModel::noFileId } }));
}

TEST(QXAttachmentsModel, ImageAddressesEncodeTheirValuesAndAskForAReducedCopyOnlyWithAWidth)
{
    auto state = std::make_shared<QXSessionState>();
    QXSessionState::install(state);
    state->setBaseUrl(Value("http://bpm.example.com"));
    // The values hold characters that would split or end a query string if sent raw. In the
    // address "a&b=c d" has to become a%26b%3Dc%20d, and "F/1?x#" becomes F%2F1%3Fx%23.
    auto record = recordOf(Value::dictionary({ { "Id", "a&b=c d" }, { "FormId", "F/1?x#" } }));
    EXPECT_EQ(record->getImageUrlWithWidth(0),
        "http://bpm.example.com/BPMService/BPMAsyncServiceHandler.ashx?action=downloadFileAttachments&formTplId=F%2F1%3Fx%23&fileId=a%26b%3Dc%20d");
    // The reduced copy is asked for at twice the given width, here 50 to 100w. Width 0 above adds
    // no such suffix.
    EXPECT_TRUE(record->getImageUrlWithWidth(50)->ends_with("&p=@100w"));
    // Without a base address there is no image address at all, rather than a relative one.
    state->setBaseUrl(Value());
    EXPECT_FALSE(record->getImageUrlWithWidth(0));
    QXSessionState::install(nullptr);
}

TEST(QXFileModel, StartsUnreportedUnselectedWithoutErrorAndTakesOnlyTexts)
{
    QXFileModel record;
    // The dictionary tries to preset the record's own state and gives values of several kinds. The
    // state keeps its starting values, the number 1024 is turned into the text "1024", and the
    // array offered as tempPath is dropped.
    record.initWithDicData(Value::dictionary({ { "isSelected", true }, { "error", true }, { "isFirstReceived", false }, { "downloadState", 0 },
        { "fileName", "合同.pdf" }, { "fileLength", 1024 }, { "tempPath", Value::array({ "/etc/passwd" }) }, { "other", "x" } }));
    EXPECT_FALSE(record.isSelected());
    EXPECT_FALSE(record.error());
    EXPECT_TRUE(record.isFirstReceived());
    EXPECT_EQ(record.downloadState(), DownloadState::Paused);
    EXPECT_EQ(record.imageName(), Value("icon_document_pdf"));
    EXPECT_EQ(record.fileLength(), Value("1024"));
    EXPECT_TRUE(record.tempPath().isNone());
    // The icon follows the file name when it changes; a name without an extension gets the icon
    // for unknown files.
    record.setFileName(Value("README"));
    EXPECT_EQ(record.imageName(), Value("icon_files_unknow"));

    record.setDownloadState(DownloadState::Waiting);
    Value stored = record.dictionary();
    std::vector<std::string> keys;
    for (auto& [key, value] : stored.entries())
        keys.push_back(key);
    // The comparison covers the order of the keys too. Neither the unset tempPath nor the unknown
    // key "other" is stored.
    EXPECT_EQ(keys, (std::vector<std::string> { "error", "isSelected", "isFirstReceived", "fileName", "fileLength", "imageName", "downloadState" }));
    EXPECT_EQ(stored.get("downloadState"), Value(1));
    EXPECT_EQ(stored.get("error"), Value(false));
}

class AttachmentImageTest : public DownloadTest { };

TEST_F(AttachmentImageTest, OnlyTheLatestRequestOfAReusedViewSetsItsPicture)
{
    logOn();
    auto view = std::make_shared<qx::ImageView>();
    // The first record's address is held back, so its answer comes after the second record's.
    server.setFault(devserver::FaultKind::Delay, { "downloadFileAttachments", 1, std::chrono::milliseconds(400) });
    setImageWithAttachmentModel(view, attachment(sitePhotoId, "现场照片.png"), {}, 0, {}, {});
    // The default picture is in place as soon as the call returns, before the delayed answer can
    // arrive.
    EXPECT_TRUE(samePicture(view->image(), qx::ImageCatalog::named("icon_image_default")));
    auto portrait = attachment("c23bd90d-ef2e-5c54-a5bb-98daec41052e", "头像.png", "6724912a-594a-53f7-afa6-1003e189920e",
        "626e5d46-04ea-5c63-a530-2b98e96739fd");
    setImageWithAttachmentModel(view, portrait, {}, 0, {}, {});
    // Both files must have been fetched before the picture is judged; otherwise the late first
    // answer might still be on its way and the test would pass too early.
    ASSERT_TRUE(waitFor([&] { return server.requestsForAction("downloadFileAttachments").size() == 2 && fileFetches() == 2; }));
    settle();
    auto portraitPicture = pictureOf(dataFile("portrait-zhangwei.png"));
    // If the two data files held the same picture, the next check could not tell which request had
    // won.
    ASSERT_FALSE(samePicture(portraitPicture, pictureOf(dataFile("site-photo.png"))));
    EXPECT_TRUE(samePicture(view->image(), portraitPicture));

    // A failed download without images of the caller's leaves the failure picture.
    auto missing = attachment("no-such-file", "x.png");
    setImageWithAttachmentModel(view, missing, {}, 0, {}, {});
    ASSERT_TRUE(waitFor([&] { return samePicture(view->image(), qx::ImageCatalog::named("icon_image_failed")); }));
}

TEST(QXAttachmentsModel, FieldValuesOfPicturesAndAttachmentsBecomeRecordsLinkedToTheirField)
{
    // The factory is global. Once it is installed, setting a field's value builds the attachment
    // records; the last line of the test removes it.
    QXAttachmentsModel::installAsFieldRecords();
    Value files = Value::array({ Value::dictionary({ { "Id", "a1" }, { "FileName", "合同.pdf" }, { "FormId", "F" }, { "InstanceId", "I" } }),
        Value::dictionary({ { "Id", "a2" }, { "FileName", "现场.png" }, { "FormId", "F" }, { "InstanceId", "I" } }) });
    for (int controlType : { 7, 11 }) {
        SCOPED_TRACE(controlType);
        auto field = fieldOfType(controlType);
        field->setCaption(Value("附件"));
        field->setValue(files);
        ASSERT_EQ(field->attachmentRecords().size(), 2u);
        auto& record = field->attachmentRecords()[1];
        EXPECT_EQ(record->remoteFileName(), Value("a2"));
        EXPECT_EQ(record->caption(), Value("附件"));
        EXPECT_EQ(record->attachmentsFieldModel(), field);
        EXPECT_EQ(record->requestParams().isDictionary(), controlType == 11);
        // The value itself stays the list the form data is built from.
        EXPECT_EQ(field->value().count(), 2u);
        // Clearing the value drops the records built from the earlier one.
        field->setValue(Value());
        EXPECT_TRUE(field->attachmentRecords().empty());
    }
    QXFormFieldCellModel::setAttachmentRecordFactory({});
}
