#pragma once

#include <string>

namespace qx {

// Why a request failed. A request that got an answer of any status has not failed, with one
// exception: a download into a file fails on an answer outside 2xx, so that an error page never
// takes the file's place.
struct HTTPError {
    enum class Code {
        ConnectionFailure, // no answer: the host could not be reached or the connection broke
        TimedOut, // no progress within the time-out, on the last attempt
        Cancelled, // the request was cancelled
        InvalidRequest, // the address is empty, malformed or not http or https
        FileError, // the download's temporary or destination file could not be written or moved
        BadStatus, // a download into a file was answered with a status outside 2xx
        AnswerTooLarge, // the answer held in memory grew past the request's limit (after inflating)
        Incomplete, // a download into a file ended before the file was whole: fewer bytes than the
                    // server declared, or not the part of the file that was asked for
        NotTheFile, // a download into a file was answered with something that cannot be the file: a
                    // length other than the file's, a part of unknown total, or a page
        FileBusy, // another download (of this process or another) is writing the same partial file
    };

    Code code { Code::ConnectionFailure };
    std::string message;
    // The operating system's error number of a file error, otherwise 0.
    int systemCode { 0 };
    // False only for a connection failure where no connection to the server could be made (it could
    // not be found or refused the connection), as against one that closed or broke off.
    bool reachedServer { true };
};

} // namespace qx
