#pragma once

#include "devserver/LoggedBytes.h"
#include "devserver/LoggedRequest.h"

#include <cstddef>
#include <string>
#include <variant>

namespace devserver {

// A request as the request log keeps it: written out whole into one block of memory, each value and
// file cut to a bound, and read back as a LoggedRequest when asked for. A request of a few bytes
// is kept on the heap, one of `mappedBytes` or more in a mapping of its own (LoggedBytes): kept in
// pieces among the heap's memory, the values of a large request held the memory around them that
// its handling took and gave back, and the log's count of its bytes said nothing of the memory it
// held. So counted, `bytes()` is the memory the entry holds, and a mapping goes back to the system
// with the entry.
class RequestLogEntry {
public:
    static constexpr size_t mappedBytes = 64 * 1024;

    // The request with each field value and file content cut to `maximumPartBytes` (and marked
    // `cut` when one was).
    RequestLogEntry(const LoggedRequest&, size_t maximumPartBytes);

    const std::string& action() const { return m_action; }
    LoggedRequest request() const;
    size_t bytes() const;

private:
    std::string_view written() const;

    std::string m_action;
    std::variant<std::string, LoggedBytes> m_written;
};

} // namespace devserver
