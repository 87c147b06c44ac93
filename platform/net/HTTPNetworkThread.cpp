/*
 * Drives libcurl transfers from one thread and keeps the cookies they share. Public calls only
 * queue a Command and wake the loop in run, which carries out the commands, lets libcurl work,
 * settles finished and expired transfers and then sleeps. A transfer enters through admit, which
 * gives it a place at its host or queues it, and leaves through forget, which passes the place on.
 * Once the thread runs, m_commands is the state it shares with callers, under m_mutex; the
 * transfer tables and cookies are touched on the network thread alone until it is joined.
 */
#include "platform/net/HTTPNetworkThread.h"

#include "platform/base/FileSystem.h"
#include "platform/base/Log.h"
#include "platform/net/CurlModule.h"

#include <algorithm>
#include <filesystem>
#include <future>
#include <variant>

namespace qx {

namespace fs = std::filesystem;

namespace {

// A cookie jar holds a few lines per server; a larger file is no jar of ours and is not read.
constexpr uint64_t maximumCookieJarBytes = 4u << 20;

// The host part of an address that connections are counted by: scheme, name and port (the
// scheme's own when none is given), so that two spellings of one server share their places.
std::string hostKey(const QXCurlFunctions& curl, const std::string& url)
{
    std::string key;
    CURLU* parsed = curl.url();
    if (curl.url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        for (auto part : { CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT }) {
            char* text = nullptr;
            if (curl.url_get(parsed, part, &text, part == CURLUPART_PORT ? CURLU_DEFAULT_PORT : 0) == CURLUE_OK && text) {
                key.append(text).push_back('|');
                // Text from url_get belongs to the caller and has to go back through libcurl's own
                // free.
                curl.free(text);
            }
        }
    }
    curl.url_cleanup(parsed);
    return key.empty() ? url : key;
}

} // namespace

// One message to the network thread. Only the fields its kind needs are filled: spec for Add, id
// for Cancel, path for SetCookieJar and done for FlushCookies.
struct HTTPNetworkThread::Command {
    enum class Kind { Add, Cancel, SetCookieJar, FlushCookies, ClearCookies, Stop };
    Kind kind;
    HTTPTransferSpec spec {};
    uint64_t id { 0 };
    std::string path {};
    std::shared_ptr<std::promise<void>> done {};
};

HTTPNetworkThread::HTTPNetworkThread(const QXCurlFunctions& curl, HTTPTransferEventSink sink, std::string cookieJarPath)
    : m_curl(curl)
    , m_sink(std::move(sink))
    , m_cookieJarPath(std::move(cookieJarPath))
{
    // The thread starts last, since run uses the handles made here and loadCookies touches the
    // cookie store without a lock.
    m_multi = m_curl.multi_init();
    CURLSH* share = m_curl.share_init();
    // Every transfer runs on this one thread, so the shared store needs no lock functions.
    m_curl.share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    m_share = share;
    CURL* cookieHandle = m_curl.easy_init();
    m_curl.easy_setopt(cookieHandle, CURLOPT_SHARE, share);
    // Setting COOKIEFILE turns on the handle's cookie engine. This handle carries no transfer; it
    // is there to list and clear the shared cookies.
    m_curl.easy_setopt(cookieHandle, CURLOPT_COOKIEFILE, "");
    m_cookieHandle = cookieHandle;
    loadCookies();
    m_thread = std::thread([this] { run(); });
}

HTTPNetworkThread::~HTTPNetworkThread()
{
    // Stop queues behind the commands already sent, so those are still carried out. The join comes
    // before the cleanup because the thread uses these handles to its end, and the cookie handle
    // goes before the share, which libcurl will not free while a handle is attached to it.
    send({ Command::Kind::Stop });
    m_thread.join();
    m_curl.easy_cleanup(static_cast<CURL*>(m_cookieHandle));
    m_curl.share_cleanup(static_cast<CURLSH*>(m_share));
    m_curl.multi_cleanup(static_cast<CURLM*>(m_multi));
}

void HTTPNetworkThread::send(Command command)
{
    {
        std::lock_guard lock(m_mutex);
        m_commands.push_back(std::move(command));
    }
    // multi_wakeup may be called from any thread. If the loop is not asleep just now, its next
    // multi_poll returns at once, so a command does not sit out a full wait.
    m_curl.multi_wakeup(static_cast<CURLM*>(m_multi));
}

void HTTPNetworkThread::add(HTTPTransferSpec spec)
{
    Command command { Command::Kind::Add };
    command.spec = std::move(spec);
    send(std::move(command));
}

void HTTPNetworkThread::cancel(uint64_t id)
{
    Command command { Command::Kind::Cancel };
    command.id = id;
    send(std::move(command));
}

void HTTPNetworkThread::setCookieJarPath(std::string path)
{
    Command command { Command::Kind::SetCookieJar };
    command.path = std::move(path);
    send(std::move(command));
}

// The wait ends when the network thread reaches this command, also when the write failed, which is
// only logged. It must not be called from the sink: that runs on the network thread, which would
// then wait for itself.
void HTTPNetworkThread::flushCookies()
{
    Command command { Command::Kind::FlushCookies };
    command.done = std::make_shared<std::promise<void>>();
    auto future = command.done->get_future();
    send(std::move(command));
    future.wait();
}

void HTTPNetworkThread::clearCookies()
{
    send({ Command::Kind::ClearCookies });
}

// Replaces the shared cookies with those of the jar at m_cookieJarPath. The constructor calls it
// before the thread exists, SetCookieJar later on the network thread.
void HTTPNetworkThread::loadCookies()
{
    // A throw-away handle reads the file, because a handle keeps every cookie file it was ever given
    // and would read the old ones again.
    CURL* loader = m_curl.easy_init();
    m_curl.easy_setopt(loader, CURLOPT_SHARE, static_cast<CURLSH*>(m_share));
    // The loader is attached to the share, so this empties the store for all transfers and keeps
    // the cookies of an earlier jar from mixing with the new ones.
    m_curl.easy_setopt(loader, CURLOPT_COOKIELIST, "ALL");
    // The jar is read here and handed over line by line, rather than opened by libcurl, which opens
    // whatever lies at the path: a FIFO there would hold the network thread until a writer came.
    std::error_code missing;
    // symlink_status does not follow links, so a link without a target still goes on to the read,
    // while an absent jar is passed over without a warning.
    if (!m_cookieJarPath.empty() && fs::exists(fs::symlink_status(m_cookieJarPath, missing))) {
        std::string error;
        if (auto jar = FileSystem::read(m_cookieJarPath, &error, maximumCookieJarBytes)) {
            std::string_view lines(*jar);
            while (!lines.empty()) {
                size_t end = lines.find('\n');
                std::string line(lines.substr(0, end));
                // A last line without "\n" takes all that is left, and dropping the full size ends
                // the loop.
                lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                // Comments are skipped by libcurl; "#HttpOnly_" starts a cookie.
                if (!line.empty())
                    m_curl.easy_setopt(loader, CURLOPT_COOKIELIST, line.c_str());
            }
        } else
            Log::warning("The cookies in " + m_cookieJarPath + " are not read: " + error);
    }
    m_curl.easy_cleanup(loader);
    // The snapshot is taken from libcurl's own listing, not from the file's text, so that
    // saveCookiesIfChanged compares like with like and does not rewrite a jar that was just
    // loaded.
    m_savedCookies.clear();
    curl_slist* list = nullptr;
    if (m_curl.easy_getinfo(static_cast<CURL*>(m_cookieHandle), CURLINFO_COOKIELIST, &list) == CURLE_OK) {
        for (auto* item = list; item; item = item->next)
            m_savedCookies.append(item->data).append("\n");
        m_curl.slist_free_all(list);
    }
}

void HTTPNetworkThread::saveCookiesIfChanged()
{
    // Without a path the cookies live in memory only.
    if (m_cookieJarPath.empty())
        return;
    curl_slist* list = nullptr;
    if (m_curl.easy_getinfo(static_cast<CURL*>(m_cookieHandle), CURLINFO_COOKIELIST, &list) != CURLE_OK)
        return;
    std::string cookies;
    for (auto* item = list; item; item = item->next)
        cookies.append(item->data).append("\n");
    m_curl.slist_free_all(list);
    // A jar is written when its cookies changed or its file went missing; a client that never held a
    // cookie (a command-line tool's failed first request) writes no empty jar.
    if (cookies == m_savedCookies && (cookies.empty() || fs::exists(m_cookieJarPath)))
        return;
    std::string error;
    auto folder = FileSystem::deletingLastPathComponent(m_cookieJarPath);
    // A path without a folder skips the creation step. m_savedCookies moves on only after a
    // successful write, so a failed one is tried again at the next save.
    if ((folder.empty() || FileSystem::createDirectories(folder, &error)) && FileSystem::writeAtomically(m_cookieJarPath, "# Netscape HTTP Cookie File\n" + cookies, &error))
        m_savedCookies = std::move(cookies);
    else
        Log::warning("The cookies could not be saved to " + m_cookieJarPath + ": " + error);
}

// Carries out the queued commands and returns false once Stop is met, which ends the loop in run.
bool HTTPNetworkThread::runCommands()
{
    std::deque<Command> commands;
    {
        // The whole queue is taken in one swap, so the commands run without the lock and callers
        // can go on sending meanwhile.
        std::lock_guard lock(m_mutex);
        commands.swap(m_commands);
    }
    auto* multi = static_cast<CURLM*>(m_multi);
    for (auto& command : commands) {
        switch (command.kind) {
        case Command::Kind::Add: {
            // The id and address are copied first because the spec is moved into the transfer.
            uint64_t id = command.spec.id;
            std::string url = command.spec.url;
            auto transfer = std::make_unique<HTTPTransfer>(m_curl, std::move(command.spec), m_share, m_sink);
            HTTPError error;
            // A transfer that cannot begin never enters the tables, so there is no place to give
            // back and only the failure is reported.
            if (!transfer->begin(error)) {
                HTTPTransferEvent event { HTTPTransferEvent::Kind::Failed, id };
                event.error = std::move(error);
                m_sink(std::move(event));
                break;
            }
            // admit looks the handle up in m_transfers, so the transfer has to be stored first.
            // Started is reported even if the transfer has to wait for a place at its host.
            m_transfers[id] = std::move(transfer);
            admit(id, url);
            m_sink({ HTTPTransferEvent::Kind::Started, id });
            break;
        }
        case Command::Kind::Cancel: {
            auto it = m_transfers.find(command.id);
            // An unknown id belongs to a transfer that has already ended, and the cancel does
            // nothing.
            if (it == m_transfers.end())
                break;
            // A waiting transfer was never added to the multi handle. A running one must leave it
            // before forget destroys the transfer.
            if (!isWaiting(command.id))
                m_curl.multi_remove_handle(multi, static_cast<CURL*>(it->second->handle()));
            forget(command.id);
            saveCookiesIfChanged();
            break;
        }
        case Command::Kind::SetCookieJar:
            // The old jar gets its cookies before the path changes; afterwards they would be
            // replaced by those of the new jar.
            saveCookiesIfChanged();
            m_cookieJarPath = std::move(command.path);
            loadCookies();
            break;
        case Command::Kind::FlushCookies:
            saveCookiesIfChanged();
            command.done->set_value();
            break;
        case Command::Kind::ClearCookies:
            // Commands run in the order they were sent, so every transfer added later starts
            // without the cookies; those already running have sent theirs.
            m_curl.easy_setopt(static_cast<CURL*>(m_cookieHandle), CURLOPT_COOKIELIST, "ALL");
            // If cookies were saved before, the empty listing differs from m_savedCookies and a
            // jar with only its heading line is written.
            saveCookiesIfChanged();
            break;
        case Command::Kind::Stop:
            // Running handles leave the multi handle before their transfers are destroyed, and no
            // event is sent for them.
            for (auto& [id, transfer] : m_transfers) {
                if (!isWaiting(id))
                    m_curl.multi_remove_handle(multi, static_cast<CURL*>(transfer->handle()));
            }
            m_transfers.clear();
            m_hosts.clear();
            m_hostOfTransfer.clear();
            m_waiting.clear();
            m_running.clear();
            saveCookiesIfChanged();
            return false;
        }
    }
    return true;
}

// Acts on the outcome of a transfer whose handle the caller has already taken off the multi
// handle. A retry adds the handle again and keeps its place at the host, so no count changes;
// otherwise forget frees the place.
void HTTPNetworkThread::settle(uint64_t id, HTTPTransfer::Outcome outcome)
{
    auto it = m_transfers.find(id);
    if (it == m_transfers.end())
        return;
    if (outcome == HTTPTransfer::Outcome::Retry) {
        HTTPError error;
        if (it->second->begin(error)) {
            // Restarted is sent before the handle runs again, so the receiver can drop the first
            // attempt's answer before new data comes.
            m_sink({ HTTPTransferEvent::Kind::Restarted, id });
            m_curl.multi_add_handle(static_cast<CURLM*>(m_multi), static_cast<CURL*>(it->second->handle()));
            return;
        }
        HTTPTransferEvent event { HTTPTransferEvent::Kind::Failed, id };
        event.error = std::move(error);
        m_sink(std::move(event));
    }
    forget(id);
    saveCookiesIfChanged();
}

// The transfer must already be in m_transfers. Its id goes into either m_running or m_waiting,
// never both: with six running at a host, the seventh waits.
void HTTPNetworkThread::admit(uint64_t id, const std::string& url)
{
    std::string host = hostKey(m_curl, url);
    HostQueue& queue = m_hosts[host];
    m_hostOfTransfer[id] = host;
    if (queue.running < maximumConnectionsPerHost) {
        ++queue.running;
        m_running.insert(id);
        m_curl.multi_add_handle(static_cast<CURLM*>(m_multi), static_cast<CURL*>(m_transfers[id]->handle()));
        return;
    }
    queue.waiting.push_back(id);
    m_waiting.insert(id);
}

// The handle must be off the multi handle by now, because erasing the entry destroys the transfer.
void HTTPNetworkThread::forget(uint64_t id)
{
    m_transfers.erase(id);
    m_running.erase(id);
    auto host = m_hostOfTransfer.find(id);
    if (host == m_hostOfTransfer.end())
        return;
    // The key is moved out first, as erasing the entry would destroy it.
    std::string key = std::move(host->second);
    m_hostOfTransfer.erase(host);
    HostQueue& queue = m_hosts[key];
    // Membership in m_waiting tells whether the transfer held a place or only stood in line; only
    // the first kind lowers the running count.
    if (m_waiting.erase(id))
        queue.waiting.erase(std::find(queue.waiting.begin(), queue.waiting.end(), id));
    else
        --queue.running;
    // With six running and two waiting, one that ends leaves five, so the front of the line
    // starts, six run again and one still waits.
    while (queue.running < maximumConnectionsPerHost && !queue.waiting.empty()) {
        uint64_t next = queue.waiting.front();
        queue.waiting.pop_front();
        m_waiting.erase(next);
        ++queue.running;
        m_running.insert(next);
        HTTPTransfer& transfer = *m_transfers[next];
        // The time-out counts from when the transfer runs, not from when it joined the queue.
        transfer.restartProgressClock();
        m_curl.multi_add_handle(static_cast<CURLM*>(m_multi), static_cast<CURL*>(transfer.handle()));
    }
    // Hosts without transfers are dropped, so the map does not grow with each server ever reached.
    if (!queue.running && queue.waiting.empty())
        m_hosts.erase(key);
}

void HTTPNetworkThread::readFinishedTransfers()
{
    auto* multi = static_cast<CURLM*>(m_multi);
    int left = 0;
    while (CURLMsg* message = m_curl.multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        // Handle and result are copied out because libcurl's message is no longer valid once the
        // handle is removed.
        CURL* easy = message->easy_handle;
        CURLcode result = message->data.result;
        HTTPTransfer* transfer = nullptr;
        m_curl.easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char**>(&transfer));
        m_curl.multi_remove_handle(multi, easy);
        if (!transfer)
            continue;
        // The outcome may drop the handle, so the id is read first.
        uint64_t id = transfer->id();
        settle(id, transfer->complete(result));
    }
}

// Runs after readFinishedTransfers, so a transfer that has just finished is completed rather than
// timed out.
void HTTPNetworkThread::checkTimeOuts()
{
    auto now = std::chrono::steady_clock::now();
    std::vector<uint64_t> expired;
    for (uint64_t id : m_running) {
        auto& transfer = m_transfers.at(id);
        transfer->reportDueBytes();
        if (transfer->handle() && transfer->deadline() <= now)
            expired.push_back(id);
    }
    // Expired ids are gathered first because settle can change m_running, which the loop above
    // walks.
    for (uint64_t id : expired) {
        auto& transfer = m_transfers[id];
        m_curl.multi_remove_handle(static_cast<CURLM*>(m_multi), static_cast<CURL*>(transfer->handle()));
        settle(id, transfer->timeOut());
    }
}

// Finds how long the loop may sleep: one second at most, less if a deadline or a bytes report
// comes sooner.
int HTTPNetworkThread::millisecondsToWait() const
{
    int wait = 1000;
    auto now = std::chrono::steady_clock::now();
    for (uint64_t id : m_running) {
        auto& transfer = m_transfers.at(id);
        auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(transfer->deadline() - now).count();
        // The cast cuts fractions off, so one is added to keep the loop from waking just short of
        // the deadline: 250.7 ms gives 251. A deadline 40 ms past gives -39, clamped to 0.
        wait = std::clamp(static_cast<int>(remaining) + 1, 0, wait);
        if (auto due = transfer->bytesReportDue()) {
            auto untilReport = std::chrono::duration_cast<std::chrono::milliseconds>(*due - now).count();
            wait = std::clamp(static_cast<int>(untilReport) + 1, 0, wait);
        }
    }
    return wait;
}

void HTTPNetworkThread::run()
{
    auto* multi = static_cast<CURLM*>(m_multi);
    while (runCommands()) {
        int running = 0;
        m_curl.multi_perform(multi, &running);
        readFinishedTransfers();
        checkTimeOuts();
        // Sleeps until a socket is ready, send wakes it or the time is up.
        m_curl.multi_poll(multi, nullptr, 0, millisecondsToWait(), nullptr);
    }
}

} // namespace qx
