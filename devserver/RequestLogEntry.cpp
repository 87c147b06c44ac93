/*
 * Packs a logged request into one block of counts and length-prefixed texts, and unpacks it again
 * on demand. The constructor measures the request, writes it through EntryWriter and keeps the
 * block as a heap string or a LoggedBytes mapping, depending on its size; request() walks the same
 * bytes with EntryReader. The block holds no field names or type marks, so the order of writing in
 * the constructor and the order of reading in request() must change together.
 */
#include "devserver/RequestLogEntry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace devserver {

namespace {

// Writes texts and counts one after the other, each text after its length.
class EntryWriter {
public:
    explicit EntryWriter(size_t maximumPartBytes)
        : m_maximumPartBytes(maximumPartBytes)
    {
    }

    // Appends the number's raw memory, in the machine's own width and byte order, so a block suits
    // only a reader with the same layout.
    void count(size_t value) { m_out.append(reinterpret_cast<const char*>(&value), sizeof value); }
    void text(std::string_view value)
    {
        count(value.size());
        m_out.append(value);
    }
    // A field value or file content, cut to the bound.
    void part(std::string_view value, bool& cut)
    {
        // The flag is raised but never cleared here, so one cut part marks the whole request. With
        // a bound of 10, a value of 10 bytes passes whole, while one of 12 is written as the
        // length 10 and its first 10 bytes.
        cut = cut || value.size() > m_maximumPartBytes;
        text(value.substr(0, m_maximumPartBytes));
    }
    // The bytes that writing `value` as a part takes.
    size_t partSize(std::string_view value) const { return sizeof(size_t) + std::min(value.size(), m_maximumPartBytes); }

    void reserve(size_t bytes) { m_out.reserve(bytes); }
    std::string& out() { return m_out; }

private:
    size_t m_maximumPartBytes;
    std::string m_out;
};

// Takes items off the block in the order EntryWriter put them there, moving m_at past each. It
// relies on the caller asking for the right kind of item: a length read from the wrong place would
// shift every later read.
class EntryReader {
public:
    explicit EntryReader(std::string_view in)
        : m_in(in)
    {
    }

    size_t count()
    {
        size_t value = 0;
        // Copied out rather than read through a size_t pointer, because texts of any length come
        // before it and may leave the number unaligned.
        std::memcpy(&value, m_in.data() + m_at, sizeof value);
        m_at += sizeof value;
        return value;
    }
    std::string text()
    {
        size_t size = count();
        std::string value(m_in.substr(m_at, size));
        m_at += size;
        return value;
    }

private:
    std::string_view m_in;
    size_t m_at { 0 };
};

} // namespace

RequestLogEntry::RequestLogEntry(const LoggedRequest& request, size_t maximumPartBytes)
    : m_action(request.action)
{
    EntryWriter writer(maximumPartBytes);
    // An upper bound for the block, so that writing never has to regrow the buffer. Ten words are
    // always written (five text lengths, four list counts and the cut mark) and sixteen are
    // allowed for. A new item written below needs its term here too.
    size_t size = 16 * sizeof(size_t) + request.method.size() + request.path.size() + request.query.size() + request.action.size() + request.contentType.size();
    for (auto& [name, value] : request.cookies)
        size += 2 * sizeof(size_t) + name.size() + value.size();
    for (auto& [name, value] : request.headers)
        size += 2 * sizeof(size_t) + name.size() + value.size();
    for (auto& [name, value] : request.fields)
        size += sizeof(size_t) + name.size() + writer.partSize(value);
    for (auto& file : request.files)
        size += 3 * sizeof(size_t) + file.fieldName.size() + file.fileName.size() + file.contentType.size() + writer.partSize(file.content);
    writer.reserve(size);

    bool cut = request.cut;
    for (auto* text : { &request.method, &request.path, &request.query, &request.action, &request.contentType })
        writer.text(*text);
    writer.count(request.cookies.size());
    for (auto& [name, value] : request.cookies) {
        writer.text(name);
        writer.text(value);
    }
    writer.count(request.headers.size());
    for (auto& [name, value] : request.headers) {
        writer.text(name);
        writer.text(value);
    }
    writer.count(request.fields.size());
    for (auto& [name, value] : request.fields) {
        writer.text(name);
        writer.part(value, cut);
    }
    writer.count(request.files.size());
    for (auto& file : request.files) {
        writer.text(file.fieldName);
        writer.text(file.fileName);
        writer.text(file.contentType);
        writer.part(file.content, cut);
    }
    writer.count(cut ? 1 : 0);
    if (writer.out().size() >= mappedBytes)
        m_written = LoggedBytes(writer.out());
    else {
        // Asks for the unused part of the reservation back, since bytes() counts the string's
        // capacity and not its length.
        writer.out().shrink_to_fit();
        m_written = std::move(writer.out());
    }
}

std::string_view RequestLogEntry::written() const
{
    if (auto* text = std::get_if<std::string>(&m_written))
        return *text;
    return std::get<LoggedBytes>(m_written).view();
}

LoggedRequest RequestLogEntry::request() const
{
    EntryReader reader(written());
    LoggedRequest request;
    for (auto* text : { &request.method, &request.path, &request.query, &request.action, &request.contentType })
        *text = reader.text();
    for (size_t count = reader.count(); count > 0; --count) {
        // The name needs its own statement: an assignment evaluates its right side first, so
        // reading both in one line would take the name for the value.
        std::string name = reader.text();
        request.cookies[name] = reader.text();
    }
    request.headers.resize(reader.count());
    for (auto& [name, value] : request.headers) {
        name = reader.text();
        value = reader.text();
    }
    request.fields.resize(reader.count());
    for (auto& [name, value] : request.fields) {
        name = reader.text();
        value = reader.text();
    }
    request.files.resize(reader.count());
    for (auto& file : request.files) {
        file.fieldName = reader.text();
        file.fileName = reader.text();
        file.contentType = reader.text();
        file.content = reader.text();
    }
    request.cut = reader.count() != 0;
    return request;
}

size_t RequestLogEntry::bytes() const
{
    // The entry itself, its action's text when it is not kept within the object, and what it wrote:
    // a text's buffer and the allocator's words before it, or a mapping's pages.
    auto heap = [](const std::string& text) { return text.capacity() > std::string().capacity() ? text.capacity() + 1 + 2 * sizeof(void*) : 0; };
    // The action is counted apart from the block, which holds a second copy of it for request().
    size_t held = sizeof(RequestLogEntry) + heap(m_action);
    if (auto* text = std::get_if<std::string>(&m_written))
        return held + heap(*text);
    return held + std::get<LoggedBytes>(m_written).footprint();
}

} // namespace devserver
