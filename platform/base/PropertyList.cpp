/*
 * Converts between Value trees and XML property lists, in memory or on disk. Reading goes from
 * readFile through fromXML, which has libxml2 build a document and gives the one element under the
 * plist root to Reader, a recursive walk that turns elements into values. Writing goes from
 * writeFile through toXML to a recursive write that appends the text directly. Failure is a None
 * value when reading and nullopt or false when writing, with the reason in the optional error
 * string. Dates and decoded data become plain strings, so writing them again gives string
 * elements.
 */
#include "platform/base/PropertyList.h"

#include "platform/base/Base64.h"
#include "platform/base/FileSystem.h"
#include "platform/base/TextEncoding.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>
#include <string>
#include <type_traits>

namespace qx {

namespace {

// The XML parser, opened the first time a list is read rather than when the program starts: a
// program that never reads a list (a command-line tool up to its first request) does not load it
// and the libraries it needs. Writing a list needs no parser.
struct XMLLibrary {
    decltype(&xmlReadMemory) readMemory { nullptr };
    decltype(&xmlFreeDoc) freeDoc { nullptr };
    decltype(&xmlDocGetRootElement) rootElement { nullptr };
    decltype(&xmlNodeGetContent) nodeContent { nullptr };
    decltype(&xmlGetLastError) lastError { nullptr };
    // In libxml2 xmlFree is a variable that holds a function pointer, so dlsym gives the
    // variable's address and a caller dereferences it once before calling.
    xmlFreeFunc* free { nullptr };
    std::string loadError;

    static const XMLLibrary& shared()
    {
        static const XMLLibrary library = open();
        return library;
    }

    bool isLoaded() const { return loadError.empty(); }

private:
    static XMLLibrary open()
    {
        XMLLibrary library;
        // The handle is never closed, so the function pointers stay valid for the life of the
        // process.
        void* handle = dlopen("libxml2.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            library.loadError = why ? why : "libxml2.so.2 cannot be opened";
            return library;
        }
        auto find = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
            // The first missing symbol is the one reported, though the search goes on. A non-empty
            // loadError makes isLoaded false, which keeps fromXML from calling through a null
            // pointer.
            if (!function && library.loadError.empty())
                library.loadError = std::string("libxml2.so.2 has no ") + name;
        };
        find(library.readMemory, "xmlReadMemory");
        find(library.freeDoc, "xmlFreeDoc");
        find(library.rootElement, "xmlDocGetRootElement");
        find(library.nodeContent, "xmlNodeGetContent");
        find(library.lastError, "xmlGetLastError");
        find(library.free, "xmlFree");
        return library;
    }
};

struct DocumentDeleter {
    void operator()(xmlDoc* document) const { XMLLibrary::shared().freeDoc(document); }
};

bool isElement(xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && !strcmp(reinterpret_cast<const char*>(node->name), name);
}

std::string textOf(xmlNode* node)
{
    auto& library = XMLLibrary::shared();
    // xmlNodeGetContent returns an allocated copy that the caller must release with xmlFree, hence
    // the copy into result before the release. Whitespace is kept, so callers that parse numbers
    // trim it.
    xmlChar* content = library.nodeContent(node);
    std::string result = content ? reinterpret_cast<const char*>(content) : "";
    if (content)
        (*library.free)(content);
    return result;
}

std::string trimmed(const std::string& text)
{
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return {};
    size_t end = text.find_last_not_of(" \t\r\n");
    // For " 42\n" start is 1 and end is 2, so two characters, "42", are kept.
    return text.substr(start, end - start + 1);
}

// Turns one element and its descendants into a Value. Failure is a None value that each level
// passes straight up, so a half-built dict or array is dropped and error holds the reason.
class Reader {
public:
    std::string error;

    Value read(xmlNode* node, int depth)
    {
        // fromXML starts at depth 0, so elements at depths 0 to 512 are read and one at 513 is
        // refused. This bounds the recursion, and with it the use of the stack.
        if (depth > 512)
            return fail("the property list is nested too deeply");
        const char* name = reinterpret_cast<const char*>(node->name);
        if (isElement(node, "dict")) {
            Value dictionary = Value::dictionary();
            // Holds a key whose value has not come yet. While it is unset the next element must be
            // a key; while it is set the next element is that key's value. For key "a" followed by
            // integer 1, the first turn fills it and the second stores 1 under "a" and clears it.
            std::optional<std::string> key;
            for (xmlNode* child = node->children; child; child = child->next) {
                if (child->type != XML_ELEMENT_NODE)
                    continue;
                if (!key) {
                    if (!isElement(child, "key"))
                        return fail("a dict holds <" + std::string(reinterpret_cast<const char*>(child->name)) + "> where a key belongs");
                    key = textOf(child);
                    continue;
                }
                Value item = read(child, depth + 1);
                if (item.isNone())
                    return Value();
                dictionary.set(*key, std::move(item));
                key.reset();
            }
            if (key)
                return fail("the key \"" + *key + "\" has no value");
            return dictionary;
        }
        if (isElement(node, "array")) {
            Value array = Value::array();
            for (xmlNode* child = node->children; child; child = child->next) {
                if (child->type != XML_ELEMENT_NODE)
                    continue;
                Value item = read(child, depth + 1);
                if (item.isNone())
                    return Value();
                array.append(std::move(item));
            }
            return array;
        }
        if (isElement(node, "string"))
            return Value(textOf(node));
        if (isElement(node, "true"))
            return Value(true);
        if (isElement(node, "false"))
            return Value(false);
        if (isElement(node, "integer")) {
            std::string text = trimmed(textOf(node));
            // strtoll sets errno on overflow but does not clear it on success, so an ERANGE left
            // by an earlier call would refuse a good number.
            errno = 0;
            char* end = nullptr;
            long long number = strtoll(text.c_str(), &end, 10);
            // Empty text is tested apart, since strtoll then stops at the terminating zero just as
            // it does after a full parse. "12" is taken; "12x" leaves end at the x and is refused,
            // as is a number beyond long long, which strtoll would otherwise clamp to the limit.
            if (text.empty() || *end || errno == ERANGE)
                return fail("\"" + text + "\" is not an integer");
            return Value(number);
        }
        if (isElement(node, "real")) {
            std::string text = trimmed(textOf(node));
            char* end = nullptr;
            double number = strtod(text.c_str(), &end);
            // strtod also takes "nan", "+infinity" and "-infinity", the spellings that write gives
            // to numbers that are not finite.
            if (text.empty() || *end)
                return fail("\"" + text + "\" is not a real number");
            return Value(number);
        }
        if (isElement(node, "date"))
            return Value(trimmed(textOf(node)));
        if (isElement(node, "data")) {
            std::optional<std::string> bytes = Base64::decode(textOf(node));
            if (!bytes)
                return fail("a <data> element is not Base64");
            return Value(std::move(*bytes));
        }
        return fail(std::string("unknown element <") + name + ">");
    }

private:
    Value fail(std::string message)
    {
        if (error.empty())
            error = std::move(message);
        return Value();
    }
};

// The characters XML 1.0 can carry: tab, line feed, carriage return and everything from the space
// up, except the surrogates and U+FFFE and U+FFFF. A carriage return is written as a reference, as
// a reader turns a raw one into a line feed.
bool appendEscaped(std::string& out, const std::string& text, std::string* error)
{
    if (!TextEncoding::isValidUTF8(text)) {
        if (error)
            *error = "a text is not valid UTF-8";
        return false;
    }
    for (size_t index = 0; index < text.size(); ++index) {
        auto byte = static_cast<unsigned char>(text[index]);
        switch (byte) {
        case '&':
            out += "&amp;";
            continue;
        case '<':
            out += "&lt;";
            continue;
        // Escaped as well because XML forbids a raw "]]>" in text.
        case '>':
            out += "&gt;";
            continue;
        case '\r':
            out += "&#13;";
            continue;
        case '\t':
        case '\n':
            out += static_cast<char>(byte);
            continue;
        default:
            break;
        }
        // In UTF-8 U+FFFE is EF BF BE and U+FFFF is EF BF BF; U+FFFD, EF BF BD, differs in the
        // last byte and passes. The length test keeps the look-ahead within the text.
        bool nonCharacter = byte == 0xEF && index + 2 < text.size() && static_cast<unsigned char>(text[index + 1]) == 0xBF
            && (static_cast<unsigned char>(text[index + 2]) == 0xBE || static_cast<unsigned char>(text[index + 2]) == 0xBF);
        if (byte < 0x20 || nonCharacter) {
            if (error)
                *error = "a text holds a character that a property list cannot carry";
            return false;
        }
        out += static_cast<char>(byte);
    }
    return true;
}

void indent(std::string& out, int depth)
{
    out.append(static_cast<size_t>(depth), '\t');
}

// Appends one value as an element, indented by depth tabs and ended by a line break, and recurses
// for containers. When it returns false, out may hold part of an element; toXML then discards the
// whole text.
bool write(std::string& out, const Value& value, int depth, std::string* error)
{
    switch (value.type()) {
    // Reached for the top value or an array's item. A dictionary's null entry is skipped before
    // the call, so a dictionary holding only a null is written as an empty dict, while an array
    // holding a null is refused.
    case Value::Type::None:
    case Value::Type::Null:
        if (error)
            *error = "a property list cannot carry null";
        return false;
    case Value::Type::Boolean:
        indent(out, depth);
        out += value.asBool() ? "<true/>\n" : "<false/>\n";
        return true;
    case Value::Type::Integer:
        indent(out, depth);
        out += "<integer>" + std::to_string(value.asInteger()) + "</integer>\n";
        return true;
    case Value::Type::Double: {
        double number = value.asDouble();
        indent(out, depth);
        out += "<real>";
        if (std::isnan(number))
            out += "nan";
        else if (std::isinf(number))
            out += number > 0 ? "+infinity" : "-infinity";
        else
            out += formatNumber(number);
        out += "</real>\n";
        return true;
    }
    // The text sits directly between the tags, since the reader keeps a string's whitespace as
    // content.
    case Value::Type::String:
        indent(out, depth);
        out += "<string>";
        if (!appendEscaped(out, value.asString(), error))
            return false;
        out += "</string>\n";
        return true;
    case Value::Type::Array:
        indent(out, depth);
        if (value.empty()) {
            out += "<array/>\n";
            return true;
        }
        out += "<array>\n";
        for (const Value& item : value.items()) {
            if (!write(out, item, depth + 1, error))
                return false;
        }
        indent(out, depth);
        out += "</array>\n";
        return true;
    case Value::Type::Dictionary:
        indent(out, depth);
        out += "<dict>\n";
        for (const auto& [key, item] : value.entries()) {
            if (item.isNoneOrNull())
                continue;
            indent(out, depth + 1);
            out += "<key>";
            if (!appendEscaped(out, key, error))
                return false;
            out += "</key>\n";
            if (!write(out, item, depth + 1, error))
                return false;
        }
        indent(out, depth);
        out += "</dict>\n";
        return true;
    }
    return false;
}

} // namespace

Value PropertyList::fromXML(std::string_view text, std::string* error)
{
    // Entities are not expanded and nothing is fetched from the network: a property list has no
    // business with either.
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
    auto& library = XMLLibrary::shared();
    // Tested before anything else is done with the library, whose function pointers may be null
    // when loading failed.
    if (!library.isLoaded()) {
        if (error)
            *error = "the XML parser cannot be loaded: " + library.loadError;
        return Value();
    }
    // The nodes walked below belong to this document, so it must live until the reader is done;
    // the values hold copies of their text.
    std::unique_ptr<xmlDoc, DocumentDeleter> document(
        library.readMemory(text.data(), static_cast<int>(text.size()), "plist.xml", "UTF-8", options));
    if (!document) {
        if (error) {
            // The parse options stop libxml2 from printing errors, so the reason is taken from its
            // last-error record. Its messages usually end in a line break, which trimmed removes.
            const xmlError* last = library.lastError();
            *error = "not XML";
            if (last && last->message)
                *error += ": " + trimmed(last->message) + " at line " + std::to_string(last->line);
        }
        return Value();
    }
    xmlNode* root = library.rootElement(document.get());
    if (!root || !isElement(root, "plist")) {
        if (error)
            *error = "the root element is not <plist>";
        return Value();
    }
    xmlNode* top = nullptr;
    for (xmlNode* child = root->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (top) {
            if (error)
                *error = "<plist> holds more than one value";
            return Value();
        }
        top = child;
    }
    if (!top) {
        if (error)
            *error = "<plist> is empty";
        return Value();
    }
    Reader reader;
    Value result = reader.read(top, 0);
    if (result.isNone() && error)
        *error = reader.error;
    return result;
}

std::optional<std::string> PropertyList::toXML(const Value& value, std::string* error)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n";
    if (!write(out, value, 0, error))
        return std::nullopt;
    out += "</plist>\n";
    return out;
}

// Makes a text fit for toXML by replacing what appendEscaped would refuse instead of failing: "a",
// the byte 0x01 and "b" come back as "a", U+FFFD and "b". Markup characters such as "&" are left
// alone, as they are escaped when the text is written.
std::string PropertyList::carriableText(std::string_view text)
{
    std::string valid = TextEncoding::sanitizedUTF8(text);
    std::string carried;
    carried.reserve(valid.size());
    for (size_t index = 0; index < valid.size(); ++index) {
        auto byte = static_cast<unsigned char>(valid[index]);
        bool nonCharacter = byte == 0xEF && index + 2 < valid.size() && static_cast<unsigned char>(valid[index + 1]) == 0xBF
            && (static_cast<unsigned char>(valid[index + 2]) == 0xBE || static_cast<unsigned char>(valid[index + 2]) == 0xBF);
        if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || nonCharacter) {
            carried += "\xEF\xBF\xBD";
            // Steps over two of the character's three bytes; the loop's own increment covers the
            // third. Without this the last two would be copied as stray continuation bytes and
            // break the UTF-8.
            if (nonCharacter)
                index += 2;
            continue;
        }
        carried += static_cast<char>(byte);
    }
    return carried;
}

Value PropertyList::readFile(const std::string& path, std::string* error, uint64_t maximumBytes)
{
    std::optional<std::string> contents = FileSystem::read(path, error, maximumBytes);
    if (!contents)
        return Value();
    std::string parseError;
    // Parsed with an error string of its own, so that the path can be put in front of the reason.
    Value result = fromXML(*contents, &parseError);
    if (result.isNone() && error)
        *error = path + ": " + parseError;
    return result;
}

bool PropertyList::writeFile(const std::string& path, const Value& value, std::string* error)
{
    // The whole text is made before the file is touched, so a value that cannot be carried leaves
    // an existing file as it was.
    std::optional<std::string> text = toXML(value, error);
    if (!text)
        return false;
    return FileSystem::writeAtomically(path, *text, error);
}

} // namespace qx
