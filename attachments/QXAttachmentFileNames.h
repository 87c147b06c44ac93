#pragma once

#include "platform/base/Value.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QXAttachmentsModel;

// The name under which an attachment's file lies in its form instance's folders of the position
// folder ("Attachments/<form>/<instance>/" for the finished file and the attachment cache, "Temp/..."
// for the partial file and its sidecar). The server's name alone cannot be that place: two
// attachments of one instance may share a name (phones name their photos alike), and a name may be
// longer than a file system takes (85 Chinese characters pass 255 bytes).
//
// Each attachment, known by its file id, has a name of its own, kept for it once given:
// - the server's name made into one file name that fits (`fittedName`): one path component, its
//   control characters written "%XX", never one of the queue's own files' shapes, shortened to
//   maximumNameBytes keeping its extension;
// - the first attachment of a name keeps it; another of that name gets it with a mark made from its
//   id before the extension (`markedName`), the same mark at every run;
// - a file that an earlier version stored under the plain name, and that no attachment claimed, is
//   taken as the attachment's only where that is safe: its size is the attachment's length, or the
//   attachment has none.
// The names given are kept per instance in "AttachmentNames/<form>/<instance>" of the position
// folder (a property list of file id to name), read and written under a lock on the form's folder,
// so that two processes give the same names. An attachment without a file id has no name of its
// own: it gets its fitted name, as before.
//
// Class operations only; any thread, though the queue and the screens use it on the main thread.
class QXAttachmentFileNames {
public:
    QXAttachmentFileNames() = delete;

    static constexpr const char* namesFolderName = "AttachmentNames";
    // Room is left for what the queue adds to a name: ".download" for the sidecar, the temporary
    // name of an atomic write (".<name>.XXXXXX"), ".damaged-<time>" for a file set aside, and
    // "@<width>w" for a scaled picture.
    static constexpr size_t maximumNameBytes = 200;
    static constexpr uint64_t maximumNamesFileBytes = 4u << 20;

    struct Attachment {
        // The file's id on the server (the record's remoteFileName).
        qx::Value fileId;
        // The name the server gives the file.
        qx::Value fileName;
        // The file's length where the server gave one.
        std::optional<uint64_t> length;
    };

    // The names of attachments of one instance, in the order given: each one's own, given now to
    // those that had none (the first of a name in this order keeps it). None without a position
    // folder: then each is its fitted name.
    static std::vector<std::string> names(const qx::Value& formId, const qx::Value& instanceId, const std::vector<Attachment>&);
    static std::string name(const qx::Value& formId, const qx::Value& instanceId, const Attachment&);
    static std::string name(const QXAttachmentsModel&);
    // Gives names to the attachments of a list that have none, in the list's order, each
    // instance's at once: the list's first attachment of a name keeps it.
    static void nameAll(const std::vector<std::shared_ptr<QXAttachmentsModel>>&);

    // Keeps for each file id the name its file already has (a finished list or a sidecar read back
    // that an earlier version wrote): true where the name is now that file's, false where another
    // attachment holds it. An entry without an id is true.
    struct KnownName {
        qx::Value fileId;
        std::string name;
    };
    static std::vector<bool> keepNames(const qx::Value& formId, const qx::Value& instanceId, const std::vector<KnownName>&);

    // The file id whose file has the name in the instance; none when no attachment holds it.
    static std::optional<std::string> fileIdOf(const qx::Value& formId, const qx::Value& instanceId, const std::string& name);

    // The name the screens show for an attachment whose file lies under `nameOnDisk`: the server's
    // name, with the mark its file got before the extension where another attachment holds the name,
    // so that two attachments named alike read apart (a name shortened to fit is shown whole).
    static std::string shownName(const qx::Value& fileName, const std::string& nameOnDisk);
    static std::string shownName(const QXAttachmentsModel&);

    // The server's name as a file name that fits, as described above. A missing or empty name
    // reads "(null)".
    static std::string fittedName(const qx::Value& fileName);
    // A fitted name with the mark of the file id before its extension: "报销说明 (1a2b3c4d).docx".
    // `attempt` above 0 marks it again, for the unlikely id whose mark another of the name holds.
    static std::string markedName(const std::string& fittedName, const std::string& fileId, int attempt = 0);
};
