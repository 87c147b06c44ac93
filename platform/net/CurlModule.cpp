// The libcurl module: libcurl is linked here only (see CurlModule.h).

#include "platform/net/CurlModule.h"

namespace {

// The names in parentheses are libcurl's functions, not the macros that check setopt's arguments.
const QXCurlFunctions functions {
    (curl_global_init),
    (curl_easy_init),
    (curl_easy_cleanup),
    (curl_easy_setopt),
    (curl_easy_getinfo),
    (curl_easy_strerror),
    (curl_multi_init),
    (curl_multi_cleanup),
    (curl_multi_add_handle),
    (curl_multi_remove_handle),
    (curl_multi_perform),
    (curl_multi_poll),
    (curl_multi_wakeup),
    (curl_multi_info_read),
    (curl_share_init),
    (curl_share_setopt),
    (curl_share_cleanup),
    (curl_slist_append),
    (curl_slist_free_all),
    (curl_url),
    (curl_url_set),
    (curl_url_get),
    (curl_url_cleanup),
    (curl_free),
};

} // namespace

extern "C" __attribute__((visibility("default"))) const QXCurlFunctions* qx_curl_functions()
{
    return &functions;
}
