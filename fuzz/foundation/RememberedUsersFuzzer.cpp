// Feeds arbitrary bytes to the remembered-users decoder twice: as the file's text, and as the JSON
// text inside a well-enciphered file, so the fuzzer reaches the JSON reader without having to find
// DES cipher text. Whatever the input, the decoder must give a map, and a record it gives must
// survive a write and a read unchanged.

#include "foundation/QXRememberedUsersFile.h"
#include "foundation/QXCommonUtil.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void checkRoundTrip(const qx::Value& record)
{
    if (!record.isDictionary())
        std::abort();
    qx::Value again = QXRememberedUsersFile::decode(QXRememberedUsersFile::encode(record));
    if (again != record)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkRoundTrip(QXRememberedUsersFile::decode(bytes));
    checkRoundTrip(QXRememberedUsersFile::decode(QXCommonUtil::base64StringFromText(bytes)));
    return 0;
}
