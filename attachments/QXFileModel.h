#pragma once

#include "attachments/DownloadState.h"
#include "foundation/QXBaseModel.h"

#include <cstdint>
#include <optional>
#include <string>

// One file of the download queue, queued or finished: where it comes from, where its partial and
// finished files lie, how much of it is here and where it stands in the queue. The queue keeps it
// in its sidecar file while it is queued and in the finished list once it is done; both store the
// record's dictionary form.
class QXFileModel : public QXBaseModel {
public:
    // Takes the text entries by field name. The flags and the state are never taken from the
    // dictionary: a new record has not been reported on, is not selected and has no error, and its
    // maker sets the state.
    void initWithDicData(const qx::Value& dic) override;

    bool error() const { return m_error; }
    void setError(bool value) { m_error = value; }
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool value) { m_isSelected = value; }
    bool isFirstReceived() const { return m_isFirstReceived; }
    void setIsFirstReceived(bool value) { m_isFirstReceived = value; }
    const qx::Value& remoteFileName() const { return m_remoteFileName; }
    void setRemoteFileName(qx::Value value) { m_remoteFileName = std::move(value); }
    const qx::Value& fileName() const { return m_fileName; }
    // Also sets the icon name from the name's extension.
    void setFileName(qx::Value);
    // The name of the file on disk, which the queue gives it (QXAttachmentFileNames): two attachments
    // may share fileName, which the screens show, and a name may be too long for the file system.
    // A record that an earlier version wrote has none; its file lies under its fileName.
    const qx::Value& localFileName() const { return m_localFileName; }
    void setLocalFileName(qx::Value value) { m_localFileName = std::move(value); }
    // The name its file lies under: localFileName, or fileName for a record without one.
    const qx::Value& nameOnDisk() const { return m_localFileName.isString() && !m_localFileName.asString().empty() ? m_localFileName : m_fileName; }
    // The name the screens show: fileName, with its file's mark where another attachment holds the
    // name (QXAttachmentFileNames::shownName).
    std::string shownName() const;
    const qx::Value& fileLength() const { return m_fileLength; }
    void setFileLength(qx::Value value) { m_fileLength = std::move(value); }
    const qx::Value& fileReceivedSize() const { return m_fileReceivedSize; }
    void setFileReceivedSize(qx::Value value) { m_fileReceivedSize = std::move(value); }
    const qx::Value& fileURL() const { return m_fileURL; }
    void setFileURL(qx::Value value) { m_fileURL = std::move(value); }
    const qx::Value& time() const { return m_time; }
    void setTime(qx::Value value) { m_time = std::move(value); }
    const qx::Value& targetPath() const { return m_targetPath; }
    void setTargetPath(qx::Value value) { m_targetPath = std::move(value); }
    const qx::Value& tempPath() const { return m_tempPath; }
    void setTempPath(qx::Value value) { m_tempPath = std::move(value); }
    const qx::Value& imageName() const { return m_imageName; }
    void setImageName(qx::Value value) { m_imageName = std::move(value); }
    const qx::Value& instanceId() const { return m_instanceId; }
    void setInstanceId(qx::Value value) { m_instanceId = std::move(value); }
    const qx::Value& formId() const { return m_formId; }
    void setFormId(qx::Value value) { m_formId = std::move(value); }
    // Whether fileURL was named by the current server in this run. An address read back from a
    // sidecar is only a hint: the queue asks the server for the file's address again before it
    // fetches.
    bool hasCurrentAddress() const { return m_hasCurrentAddress; }
    void setHasCurrentAddress(bool value) { m_hasCurrentAddress = value; }
    // What made its last attempt fail, as the failing step told it (the transfer's error, the move
    // into place, the server's answer that named no address), for whoever reports a run: the screens
    // show only the status notice. A record without an address carries why from the answer on, since
    // its attempt can only fail. Kept in memory only.
    const std::string& failureReason() const { return m_failureReason; }
    void setFailureReason(std::string value) { m_failureReason = std::move(value); }
    // The whole file's length where it is known ("fileLength" above 0), else none.
    std::optional<uint64_t> knownLength() const;
    DownloadState downloadState() const { return m_downloadState; }
    void setDownloadState(DownloadState value) { m_downloadState = value; }

    // The texts as the queue reads them: a missing text is empty.
    static std::string text(const qx::Value&);
    // A size text read as a 64-bit count; what is not a number counts as 0.
    static int64_t count(const qx::Value&);

    const QXModelFieldTable& fieldTable() const override;

private:
    bool m_error { false };
    bool m_isSelected { false };
    bool m_isFirstReceived { true };
    qx::Value m_remoteFileName;
    qx::Value m_fileName;
    qx::Value m_localFileName;
    qx::Value m_fileLength;
    qx::Value m_fileReceivedSize;
    qx::Value m_fileURL;
    qx::Value m_time;
    qx::Value m_targetPath;
    qx::Value m_tempPath;
    qx::Value m_imageName;
    qx::Value m_instanceId;
    qx::Value m_formId;
    DownloadState m_downloadState { DownloadState::Paused };
    bool m_hasCurrentAddress { false };
    std::string m_failureReason;
};
