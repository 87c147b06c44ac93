#include "platform/base/PinyinInitials.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>
#include <mutex>
#include <unordered_map>

namespace qx {

namespace {

// Making the transliterator loads ICU's rule data, which takes far longer than using it, so one
// instance serves the process; a transliterator is not thread-safe, hence the lock, and the
// letters already found are remembered, as search lists repeat the same characters.
struct HanLatin {
    std::mutex lock;
    std::unique_ptr<icu::Transliterator> transliterator;
    std::unordered_map<UChar32, char> initials;
    bool failed { false };
};

HanLatin& hanLatin()
{
    static HanLatin* shared = new HanLatin;
    return *shared;
}

char initialOfHan(UChar32 character)
{
    auto& shared = hanLatin();
    std::lock_guard guard(shared.lock);
    if (auto found = shared.initials.find(character); found != shared.initials.end())
        return found->second;
    if (!shared.transliterator && !shared.failed) {
        UErrorCode status = U_ZERO_ERROR;
        shared.transliterator.reset(icu::Transliterator::createInstance("Han-Latin", UTRANS_FORWARD, status));
        if (U_FAILURE(status))
            shared.transliterator.reset();
        shared.failed = !shared.transliterator;
    }
    char initial = '#';
    if (shared.transliterator) {
        icu::UnicodeString text(character);
        shared.transliterator->transliterate(text);
        for (int32_t i = 0; i < text.length(); ++i) {
            UChar c = text.charAt(i);
            if (c >= 'a' && c <= 'z') {
                initial = static_cast<char>(c - 'a' + 'A');
                break;
            }
            if (c >= 'A' && c <= 'Z') {
                initial = static_cast<char>(c);
                break;
            }
        }
    }
    shared.initials.emplace(character, initial);
    return initial;
}

} // namespace

std::string pinyinInitials(std::string_view utf8)
{
    std::string result;
    int32_t length = static_cast<int32_t>(utf8.size());
    int32_t offset = 0;
    while (offset < length) {
        UChar32 character;
        U8_NEXT(utf8.data(), offset, length, character);
        if (character >= 'a' && character <= 'z')
            result += static_cast<char>(character - 'a' + 'A');
        else if ((character >= 'A' && character <= 'Z') || (character >= '0' && character <= '9'))
            result += static_cast<char>(character);
        else if (character >= 0x4E00 && character <= 0x9FA6)
            result += initialOfHan(character);
        else
            result += '#';
    }
    return result;
}

} // namespace qx
