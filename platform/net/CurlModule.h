#pragma once

// The libcurl module (libqx_curl.so): the HTTP client's transfers call libcurl through this table,
// loaded with the client's network thread, so that a program that has sent nothing yet (the app up
// to its log-on screen) has loaded neither libcurl nor the two dozen libraries it links (TLS,
// Kerberos, LDAP, SSH, IDN, compression). The module uses nothing of the program; each entry is the
// libcurl function of the same name after "curl_".

#include <curl/curl.h>

extern "C" {

struct QXCurlFunctions {
    CURLcode (*global_init)(long flags);

    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL*);
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    const char* (*easy_strerror)(CURLcode);

    CURLM* (*multi_init)();
    CURLMcode (*multi_cleanup)(CURLM*);
    CURLMcode (*multi_add_handle)(CURLM*, CURL*);
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
    CURLMcode (*multi_perform)(CURLM*, int* runningHandles);
    CURLMcode (*multi_poll)(CURLM*, struct curl_waitfd extraFds[], unsigned extraCount, int timeoutMilliseconds, int* fdCount);
    CURLMcode (*multi_wakeup)(CURLM*);
    CURLMsg* (*multi_info_read)(CURLM*, int* messagesLeft);

    CURLSH* (*share_init)();
    CURLSHcode (*share_setopt)(CURLSH*, CURLSHoption, ...);
    CURLSHcode (*share_cleanup)(CURLSH*);

    struct curl_slist* (*slist_append)(struct curl_slist*, const char*);
    void (*slist_free_all)(struct curl_slist*);

    CURLU* (*url)();
    CURLUcode (*url_set)(CURLU*, CURLUPart, const char* content, unsigned flags);
    CURLUcode (*url_get)(CURLU*, CURLUPart, char** part, unsigned flags);
    void (*url_cleanup)(CURLU*);

    void (*free)(void*);
};

// The module's table, every entry set.
using QXCurlFunctionsGetter = const QXCurlFunctions* (*)();
}
