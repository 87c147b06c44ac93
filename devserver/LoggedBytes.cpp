/*
 * Copies a value into its own anonymous mapping and unmaps it when the owner is destroyed or
 * assigned over. Moving hands the mapping on and leaves the source empty, so one object at a time
 * unmaps it.
 */
#include "devserver/LoggedBytes.h"

#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace devserver {

LoggedBytes::LoggedBytes(std::string_view bytes)
    : m_size(bytes.size())
{
    // mmap refuses a length of zero, so an empty value keeps a null pointer and no mapping.
    if (bytes.empty())
        return;
    size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: with 4096-byte pages, 5000 bytes take 8192.
    m_mapped = (bytes.size() + page - 1) / page * page;
    void* mapped = ::mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    m_data = static_cast<char*>(mapped);
    std::memcpy(m_data, bytes.data(), bytes.size());
}

LoggedBytes::~LoggedBytes()
{
    release();
}

LoggedBytes::LoggedBytes(LoggedBytes&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0))
    , m_mapped(std::exchange(other.m_mapped, 0))
{
}

LoggedBytes& LoggedBytes::operator=(LoggedBytes&& other) noexcept
{
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mapped = std::exchange(other.m_mapped, 0);
    }
    return *this;
}

void LoggedBytes::release()
{
    if (m_data)
        ::munmap(m_data, m_mapped);
    m_data = nullptr;
    m_size = 0;
    m_mapped = 0;
}

} // namespace devserver
