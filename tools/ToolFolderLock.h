#pragma once

// The claim of one run on a Documents folder of the caller's choice. Two runs in one folder would
// share its cookie jar, its lists and the partial files of its downloads, each taking the other's
// files as its own; the second run is refused at once instead. The claim is a lock (flock) on a
// file in the folder, held while the run lasts and let go by the kernel however the run ends, so a
// run that was killed never leaves the folder claimed.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace qxtools {

class ToolFolderLock {
public:
    // The file in the folder whose lock is the claim.
    static constexpr const char* fileName = ".qxbpm-run.lock";

    enum class Refusal {
        // Another run holds the folder.
        HeldByAnotherRun,
        // The lock file cannot be made or opened (no room, no right, something else in its place).
        Unusable,
    };

    // Claims the folder, which exists, without waiting. Refused, with the reason in `reason`, when
    // another run holds it or its lock file cannot be used.
    static std::optional<ToolFolderLock> claim(const std::string& folder, Refusal& refusal, std::string& reason)
    {
        std::string path = folder + "/" + fileName;
        // Never through a link, and a FIFO in its place does not hold the run.
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) {
            refusal = Refusal::Unusable;
            reason = "cannot open " + path + ": " + std::strerror(errno);
            return std::nullopt;
        }
        struct stat status;
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(fd);
            refusal = Refusal::Unusable;
            reason = "cannot use " + path + ": it is not a regular file";
            return std::nullopt;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            int code = errno;
            ::close(fd);
            refusal = code == EWOULDBLOCK ? Refusal::HeldByAnotherRun : Refusal::Unusable;
            reason = code == EWOULDBLOCK ? "another run holds " + path : "cannot lock " + path + ": " + std::strerror(code);
            return std::nullopt;
        }
        return ToolFolderLock(fd);
    }

    ToolFolderLock(ToolFolderLock&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    ToolFolderLock& operator=(ToolFolderLock&&) = delete;
    ToolFolderLock(const ToolFolderLock&) = delete;
    ToolFolderLock& operator=(const ToolFolderLock&) = delete;

    ~ToolFolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    explicit ToolFolderLock(int fd)
        : m_fd(fd)
    {
    }

    int m_fd { -1 };
};

} // namespace qxtools
