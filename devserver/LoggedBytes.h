#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace devserver {

// A large value that the request log keeps (a field's value, a file's content), in a mapping of its
// own rather than on the heap. A value kept on the heap outlives the memory that the request it came
// with took and gave back around it, and the allocator cannot hand that memory back to the system
// below a value still in use: a log of a few hundred megabytes of such values held gigabytes. A
// mapping holds exactly its pages, and gives them back when the log lets the value go.
class LoggedBytes {
public:
    explicit LoggedBytes(std::string_view bytes);
    ~LoggedBytes();
    LoggedBytes(LoggedBytes&&) noexcept;
    LoggedBytes& operator=(LoggedBytes&&) noexcept;
    LoggedBytes(const LoggedBytes&) = delete;
    LoggedBytes& operator=(const LoggedBytes&) = delete;

    std::string_view view() const { return { m_data, m_size }; }
    // The memory the value holds: its whole pages.
    size_t footprint() const { return m_mapped; }

private:
    void release();

    char* m_data { nullptr };
    size_t m_size { 0 };
    size_t m_mapped { 0 };
};

} // namespace devserver
