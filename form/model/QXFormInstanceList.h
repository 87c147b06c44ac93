#pragma once

#include "form/model/QXConditionFields.h"
#include "form/model/QXListPager.h"
#include "net/QXOutcome.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <functional>
#include <memory>

class QXRoleActionModel;

// The instances of one form template as the list screens show them: pages of the server's row
// dictionaries ("getListFormData", 15 a page, newest first), a search by conditions, the deletion of
// several ("deleteFormDatas", then the first page again), the template's rights that every first page
// brings, and the advanced query's prepared fields. A QXListPager of Values holds the rows.
//
// Main queue only. A list that is gone when an answer arrives drops it without calling back;
// failures reach their completion with the rows left as they were.
class QXFormInstanceList {
public:
    using FinishedBlock = std::function<void(const QXOutcome& outcome)>;
    using ListPager = QXListPager<qx::Value>;

    static constexpr int64_t listPageSize = ListPager::pageSize;

    QXFormInstanceList();
    QXFormInstanceList(const QXFormInstanceList&) = delete;
    QXFormInstanceList& operator=(const QXFormInstanceList&) = delete;

    const qx::Value& formTplId() const { return m_pager->templateId(); }
    void setFormTplId(qx::Value value) { m_pager->setTemplateId(std::move(value)); }
    // Conditions put in front of every page and search.
    const qx::Value& defaultQueryKey() const { return m_pager->defaultQueryKey(); }
    void setDefaultQueryKey(qx::Value value) { m_pager->setDefaultQueryKey(std::move(value)); }

    // Marks the list as loaded (a save through the processor that holds it reloads its first page
    // from then on) and loads the first page.
    void loadFormInstanceListDataWithFinishedBlock(FinishedBlock);
    // The first page again; the rows held stay until it arrives.
    void reloadFormInstanceListDataWithFinishedBlock(FinishedBlock);
    // The next page.
    void appendFormInstanceListDataWithFinishedBlock(FinishedBlock);
    // Every row matching the conditions at once, into the search results; no conditions search nothing
    // and fail at once.
    void searchFormInstanceListDataWithQueryKeys(const qx::Value& queryKeys, FinishedBlock);
    // The ids joined by "|"; on success "deleteFormInstance" is posted and the first page read again
    // before the completion. No ids delete nothing and fail at once.
    void deleteFormInstanceListDataWithIds(const qx::Value& ids, FinishedBlock);

    bool haveLoadList() const { return m_haveLoadList; }
    int64_t listTotalNum() const { return m_pager->total(); }
    int64_t listDataCount() const { return m_pager->count(); }
    // Whether the list offers more pages: fewer rows are held than the server has.
    bool hasMoreListPages() const { return m_pager->hasMorePages(); }
    // The rows of the list and of the last search, each the dictionary the server sent; the list
    // screens make their row records from them.
    const qx::Value& listModelArray() const { return m_pager->rows(); }
    const qx::Value& listSearchResultArray() const { return m_pager->searchResults(); }
    // The template's rights, from the last first page.
    const std::shared_ptr<QXRoleActionModel>& tplRoleActionModel() const { return m_tplRoleActionModel; }
    // The advanced query's prepared fields, empty until a query screen fills them; shared with it.
    const std::shared_ptr<QXConditionFields>& conditionFieldsDic() const { return m_conditionFieldsDic; }

private:
    bool m_haveLoadList { false };
    std::shared_ptr<QXRoleActionModel> m_tplRoleActionModel;
    std::shared_ptr<QXConditionFields> m_conditionFieldsDic { std::make_shared<QXConditionFields>() };
    std::shared_ptr<ListPager> m_pager;
};
