#pragma once

#include "foundation/QXCommonUtil.h"
#include "net/QXInternetConnecter.h"
#include "net/QXNetDataModel.h"
#include "net/QXOutcome.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/WeakCallback.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// The paged instance list of one template, shared by the form and the workflow processors: pages of
// 15 rows from "start" = the rows held, more pages while fewer than "total" are held, a reload from
// the first row, a search that asks for every matching row at once and leaves the pages alone, and a
// deletion that reloads the first page before it reports success, or that its answer was lost (the
// server may have deleted the rows).
//
// Rows is what a list holds its rows in: a Value array of the server's row dictionaries (forms; the
// list screen makes its records from them and notices a replaced array by its identity), or a vector
// of row records (workflows). RowsMaker turns the answer's "data" into Rows.
//
// Input that asks for nothing (no search conditions, no ids) sends nothing and ends at once as a plain
// failure: nothing was searched or deleted, so a caller that shows results or confirms a deletion on
// success does neither, and the rows of an earlier search are never offered as this search's answer.
//
// Main queue only. A pager that is gone when an answer arrives drops it without calling back, as the
// processor that owned it would; failures reach their completion with the rows left as they were.
template<typename Rows>
class QXListPager : public std::enable_shared_from_this<QXListPager<Rows>> {
public:
    using Done = std::function<void(const QXOutcome&)>;
    using RowsMaker = std::function<Rows(const qx::Value& data)>;
    // Runs on every first page (a load or reload from row 0) with its envelope, before the completion.
    using FirstPageBlock = std::function<void(const QXNetDataModel& envelope)>;

    // The server's names for one kind of list.
    struct Actions {
        const char* list; // the page and search request
        const char* templateKey; // the template id's parameter name
        const char* remove; // the deletion request
        bool removeSendsTemplateId;
        const char* removedNotification; // posted (object nil) after a deletion the server accepted
    };

    static constexpr int64_t pageSize = 15;

    QXListPager(Actions actions, RowsMaker makeRows)
        : m_actions(actions)
        , m_makeRows(std::move(makeRows))
    {
    }

    const qx::Value& templateId() const { return m_templateId; }
    void setTemplateId(qx::Value value) { m_templateId = std::move(value); }
    // Conditions put in front of every page and search of this list.
    const qx::Value& defaultQueryKey() const { return m_defaultQueryKey; }
    void setDefaultQueryKey(qx::Value value) { m_defaultQueryKey = std::move(value); }
    void setFirstPageBlock(FirstPageBlock block) { m_firstPageBlock = std::move(block); }

    const Rows& rows() const { return m_rows; }
    const Rows& searchResults() const { return m_searchResults; }
    int64_t total() const { return m_total; }
    int64_t count() const { return m_count; }
    bool hasMorePages() const { return m_count < m_total; }

    // The next page: the first while no row is held.
    void loadNextPage(Done done) { load(qx::Value(), std::move(done)); }
    // The first page again; the rows held stay until it arrives.
    void reload(Done done)
    {
        m_count = 0;
        load(qx::Value(), std::move(done));
    }
    // Every row matching the conditions (an array of {"id", "value1", "value2"}) at once.
    void search(const qx::Value& conditions, Done done)
    {
        if (!conditions.isArray() || conditions.empty()) {
            if (done)
                done(QXOutcome::failed());
            return;
        }
        load(conditions, std::move(done));
    }
    // The ids joined by "|".
    void remove(const qx::Value& ids, Done done)
    {
        if (!QXCommonUtil::checkNotNull(ids)) {
            if (done)
                done(QXOutcome::failed());
            return;
        }
        sendRemove(ids, std::move(done));
    }

    // The list request: a page without conditions, a search with them.
    void load(const qx::Value& queryKeys, Done done)
    {
        bool isSearch = queryKeys.isArray() && !queryKeys.empty();
        qx::Value conditions = qx::Value::array();
        for (auto& condition : m_defaultQueryKey.items())
            conditions.append(condition);
        if (isSearch) {
            for (auto& condition : queryKeys.items())
                conditions.append(condition);
        }
        qx::Value params = qx::Value::dictionary({ { "action", m_actions.list }, { m_actions.templateKey, m_templateId },
            { "queryKey", conditions.empty() ? std::string() : conditions.toJSON() }, { "sort", "CreateTime" }, { "dir", "DESC" } });
        // A search asks for every matching row at once.
        if (!isSearch) {
            params.set("start", m_count);
            params.set("limit", pageSize);
        }
        send(params, done, [isSearch, done](QXListPager& self, const QXNetDataModel& envelope) {
            self.take(envelope, isSearch);
            if (done)
                done(QXOutcome::succeeded());
        });
    }

    // Takes rows out of the search results (a deletion the list screen shows at once).
    template<typename Row>
    void removeFromSearchResults(const std::vector<Row>& gone)
    {
        std::erase_if(m_searchResults, [&](const Row& row) { return std::find(gone.begin(), gone.end(), row) != gone.end(); });
    }

private:
    // The deletion request, without the check of the ids.
    void sendRemove(const qx::Value& ids, Done done)
    {
        qx::Value params = qx::Value::dictionary({ { "action", m_actions.remove } });
        if (m_actions.removeSendsTemplateId)
            params.set(m_actions.templateKey, m_templateId);
        params.set("ids", ids);
        const char* notification = m_actions.removedNotification;
        // A deletion whose answer was lost may have been carried out: the first page is read again
        // before the caller hears the outcome, so that rows the server deleted leave the list. On
        // the next turn, since the sender cancels every running request after the failed one's
        // callback.
        std::weak_ptr<QXListPager> weakSelf = this->weak_from_this();
        Done failed = qx::weakOrNull(weakSelf, [done](const std::shared_ptr<QXListPager>& self, const QXOutcome& outcome) {
            if (!self || !outcome.mayHaveBeenStored()) {
                if (done)
                    done(outcome);
                return;
            }
            qx::RunLoop::main().post(qx::weakOrNull(self, [done, outcome](const std::shared_ptr<QXListPager>& self) {
                if (!self) {
                    if (done)
                        done(outcome);
                    return;
                }
                self->reload([done, outcome](const QXOutcome&) {
                    if (done)
                        done(outcome);
                });
            }));
        });
        send(params, failed, [notification, done](QXListPager& self, const QXNetDataModel&) {
            qx::NotificationCenter::defaultCenter().post(notification);
            self.reload(done);
        });
    }

    // Sends a request whose failure ends at done with its outcome; onAnswer takes the envelope of a
    // success while the pager lives (a pager that is gone takes nothing).
    void send(const qx::Value& params, const Done& done, std::function<void(QXListPager&, const QXNetDataModel&)> onAnswer)
    {
        std::weak_ptr<QXListPager> weakSelf = this->weak_from_this();
        QXInternetConnecter::requestWithBaseUrl(QXInternetConnecter::sessionDataEndpoint(), params,
            qx::weakOrNull(weakSelf, [done, onAnswer](const std::shared_ptr<QXListPager>& self, const QXEnvelopeAnswer& answer, const QXOutcome& outcome) {
                if (!outcome.success()) {
                    if (done)
                        done(outcome);
                    return;
                }
                if (self)
                    onAnswer(*self, *answer.envelope);
            }));
    }

    void take(const QXNetDataModel& envelope, bool isSearch)
    {
        Rows rows = m_makeRows(envelope.data());
        if (isSearch) {
            m_searchResults = std::move(rows);
            return;
        }
        if (m_count > 0) {
            appendRows(m_rows, rows);
        } else {
            m_rows = std::move(rows);
            m_total = envelope.total().integerValue();
            if (m_firstPageBlock)
                m_firstPageBlock(envelope);
        }
        m_count = static_cast<int64_t>(rowCount(m_rows));
    }

    static Rows emptyRows()
    {
        if constexpr (std::is_same_v<Rows, qx::Value>)
            return qx::Value::array();
        else
            return Rows {};
    }
    static void appendRows(qx::Value& rows, const qx::Value& more)
    {
        for (auto& row : more.items())
            rows.append(row);
    }
    template<typename Row>
    static void appendRows(std::vector<Row>& rows, const std::vector<Row>& more)
    {
        rows.insert(rows.end(), more.begin(), more.end());
    }
    static size_t rowCount(const qx::Value& rows) { return rows.count(); }
    template<typename Row>
    static size_t rowCount(const std::vector<Row>& rows) { return rows.size(); }

    Actions m_actions;
    RowsMaker m_makeRows;
    FirstPageBlock m_firstPageBlock;
    qx::Value m_templateId;
    qx::Value m_defaultQueryKey;
    Rows m_rows { emptyRows() };
    Rows m_searchResults { emptyRows() };
    int64_t m_total { 0 };
    int64_t m_count { 0 };
};
