#pragma once

// The error codes of the Baidu kit's searches; the screens count an answer only with the first.
enum BMKSearchErrorCode {
    BMKSearchNoError = 0,
    BMKSearchResultNotFound = 1,
    BMKSearchNetworkError = 2,
};
