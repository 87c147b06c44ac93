#pragma once

// The one thread on which an HTTPClient's transfers run, on libcurl's multi interface. Only
// HTTPClient uses this header; it names no libcurl type.

#include "platform/net/HTTPTransfer.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace qx {

class HTTPNetworkThread {
public:
    // At most this many transfers to one host (scheme, name and port) run at a time, as browsers
    // limit them; later ones wait in the order they came. A burst of requests after log-on would
    // otherwise open a connection each and overrun a small server's listening queue.
    static constexpr int maximumConnectionsPerHost = 6;

    // The sink is called on the network thread, in the order things happen. libcurl is reached
    // through its module's table (CurlLibrary), which outlives the thread.
    HTTPNetworkThread(const QXCurlFunctions&, HTTPTransferEventSink, std::string cookieJarPath);
    // Drops every transfer without a report, writes the cookies and joins the thread.
    ~HTTPNetworkThread();
    HTTPNetworkThread(const HTTPNetworkThread&) = delete;
    HTTPNetworkThread& operator=(const HTTPNetworkThread&) = delete;

    // Commands run on the network thread in the order they were given, so a transfer cancelled
    // before another starts has let go of its files by then.
    void add(HTTPTransferSpec);
    void cancel(uint64_t id);
    // Forgets the cookies in memory and takes those of the file at the path (none when empty).
    void setCookieJarPath(std::string);
    // Blocks until the cookies in memory are in the jar file.
    void flushCookies();
    // Forgets every cookie and writes the empty jar, before any transfer added after this call.
    void clearCookies();

private:
    struct Command;

    void send(Command);
    void run();
    bool runCommands();
    void readFinishedTransfers();
    void checkTimeOuts();
    void settle(uint64_t id, HTTPTransfer::Outcome);
    // Runs the transfer now when its host has a free place, or queues it for the next one.
    void admit(uint64_t id, const std::string& url);
    // Drops a transfer that has ended or was cancelled, and gives its place to the next in line.
    void forget(uint64_t id);
    bool isWaiting(uint64_t id) const { return m_waiting.count(id) != 0; }
    int millisecondsToWait() const;
    void loadCookies();
    void saveCookiesIfChanged();

    const QXCurlFunctions& m_curl;
    HTTPTransferEventSink m_sink;
    std::mutex m_mutex;
    std::deque<Command> m_commands;
    void* m_multi { nullptr };
    void* m_share { nullptr };
    void* m_cookieHandle { nullptr };
    std::string m_cookieJarPath;
    std::string m_savedCookies;
    std::map<uint64_t, std::unique_ptr<HTTPTransfer>> m_transfers;
    struct HostQueue {
        int running { 0 };
        std::deque<uint64_t> waiting;
    };
    std::map<std::string, HostQueue> m_hosts;
    std::map<uint64_t, std::string> m_hostOfTransfer;
    std::set<uint64_t> m_waiting;
    // The transfers handed to the multi handle (every transfer not waiting): the loop's time-out and
    // progress checks walk these, not the transfers that wait for a connection to their host.
    std::set<uint64_t> m_running;
    std::thread m_thread;
};

} // namespace qx
