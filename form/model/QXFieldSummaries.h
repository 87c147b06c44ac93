#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class QXPassiveMessageModel;
class QXRuleField;
class QXSummaryModel;

// The summaries of a list field's columns (sums, averages, counts, largest and smallest values),
// made from the sub-form template and counted again over the lines; a summary tells the formulas
// that read it when its result changes.
class QXFieldSummaries {
public:
    explicit QXFieldSummaries(QXRuleField& field)
        : m_field(field)
    {
    }

    // Makes a summary for each column of the sub-form template that asks for one.
    void bind();
    void clear();
    // Recounts every summary; `usePassiveRule` lets the summaries send to the formulas that read
    // them, within the chain of the message when one is given.
    void count(bool usePassiveRule, const std::shared_ptr<QXPassiveMessageModel>& message, bool isCopy);
    // Recounts the summaries of the column with this id alone: a column formula writes that column's
    // key in every line and leaves the other columns' summaries as they were.
    void countColumn(const std::string& columnId, bool usePassiveRule, const std::shared_ptr<QXPassiveMessageModel>& message);
    // In column order.
    const std::vector<std::shared_ptr<QXSummaryModel>>& countResultArray() const { return m_countResultArray; }
    std::shared_ptr<QXSummaryModel> summaryForColumn(const std::string& columnId) const;

private:
    // Counts the summaries at these places of countResultArray() in one pass over the lines.
    void countSummaries(const std::vector<size_t>& which, bool usePassiveRule, const std::shared_ptr<QXPassiveMessageModel>& message, bool isCopy);

    QXRuleField& m_field;
    std::vector<std::shared_ptr<QXSummaryModel>> m_countResultArray;
    std::map<std::string, std::shared_ptr<QXSummaryModel>> m_listFieldCountResultDic;
};
