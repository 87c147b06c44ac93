// What a comment thread takes from its peers: report rows that become messages, voice files and the
// headers of pictures. The first byte chooses which; the rest is the input.
//
// - A row (JSON) becomes a message in the local store whatever it holds: its type is one this client
//   knows or Unknown, its text keeps to the bound, its bubble has a finite size, and a message
//   without a file answers a file request at once.
// - A voice file is taken only when it is AMR within the length bound, and then its WAV is as long
//   as its frames make it.
// - A picture's header is read only when the bytes are a picture of a known kind.

#include "comment/QXCommentMessage.h"
#include "fuzz/FuzzScratchFolder.h"
#include "attachments/AmrWavConverter.h"
#include "foundation/QXBaseModel.h"
#include "foundation/QXCoreDataStack.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/store/ManagedObjectContext.h"
#include "report/model/QXReportColumnCellModel.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

namespace {

qx::ManagedObjectContext& context()
{
    static std::unique_ptr<QXCoreDataStack> stack = [] {
        qx::FileSystem::setDocumentsDirectory(qxfuzz::scratchFolder("comment-records"));
        return std::make_unique<QXCoreDataStack>();
    }();
    auto context = stack->managedObjectContext();
    if (!context)
        std::abort();
    return *context;
}

const std::vector<std::shared_ptr<QXReportColumnCellModel>>& columns()
{
    static const auto made = [] {
        std::vector<std::shared_ptr<QXReportColumnCellModel>> list;
        for (const char* header : { "OrderIndex", "UserId", "UserName", "PositionId", "MessageType", "MessageContent", "FileId",
                 "RecordDuration", "SendingTime", "MessageAttachment", "BeAtedActors" })
            list.push_back(QXBaseModel::modelWithDicData<QXReportColumnCellModel>(qx::Value::dictionary({ { "Header", header }, { "FieldMap", std::string("F_") + header } })));
        return list;
    }();
    return made;
}

size_t characters(const std::string& text)
{
    size_t count = 0;
    for (unsigned char byte : text)
        count += (byte & 0xC0) != 0x80;
    return count;
}

void row(std::string_view json)
{
    qx::Value value = qx::Value::fromJSON(json);
    auto message = QXCommentMessage::initWithData(value, columns(), context(), "u", "p");
    if (!message)
        std::abort();
    MessageType type = message->messageType();
    if (type != MessageType::Unknown && (static_cast<int64_t>(type) < 1 || static_cast<int64_t>(type) > 4))
        std::abort();
    if (characters(message->messageContent()) > CommentChatMessage::maximumTextCharacters)
        std::abort();
    qx::Size size = CommentChatMessage::chatMessageSizeFor(type, message->messageContent(), message->recordDuration(), 320);
    if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width < 0 || size.height < 0)
        std::abort();
    if (type != MessageType::Image && type != MessageType::Voice) {
        bool answered = false;
        message->getFileForWidth(0, nullptr, [&](const CommentChatMessage::File&, const QXOutcome& outcome) { answered = !outcome.success(); });
        if (!answered)
            std::abort();
    }
    context().deleteObject(message);
}

void voice(std::span<const uint8_t> bytes)
{
    auto wav = AmrWavConverter::amrToWav(bytes, nullptr, CommentChatMessage::maximumVoiceSeconds);
    if (!wav)
        return;
    if (!AmrWavConverter::isAmr(bytes) || bytes.size() > AmrWavConverter::largestAmrBytes(CommentChatMessage::maximumVoiceSeconds))
        std::abort();
    size_t frames = (bytes.size() - 6) / AmrWavConverter::frameSize;
    if (wav->size() > AmrWavConverter::wavHeaderSize + frames * AmrWavConverter::bytesPerBlock)
        std::abort();
}

void pictureHeader(std::span<const uint8_t> bytes)
{
    // Only a picture of a known kind has a header to read.
    auto size = qx::Image::claimedPixelSize(bytes);
    if (size && qx::Image::sniffFormat(bytes) == qx::Image::Format::Unknown)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!size)
        return 0;
    std::span<const uint8_t> rest(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        row(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
        break;
    case 1:
        voice(rest);
        break;
    default:
        pictureHeader(rest);
        break;
    }
    return 0;
}
