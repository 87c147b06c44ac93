#pragma once

#include "form/model/QXFormFieldCellModel.h"
#include "form/model/QXSubFormCellModel.h"

#include <cstddef>
#include <memory>
#include <vector>

// Asks the processor for what a pass over the lines of a long list reads, a few lines before the
// pass reaches them. A line, its list of fields, its record and its cells lie tens of kilobytes away
// from the next line's, further than the processor looks ahead by itself, so a pass otherwise waits
// on memory at every line: for the line, then for its fields, then for each cell it reads. Each is
// asked for at its own distance ahead, so that what the next request reads is already at hand: the
// line first, its fields later, then the columns' cells and the record's entries, and the texts the
// cells hold last. Nothing is
// changed and nothing is followed that the pass itself would not read.
class QXLinePrefetcher {
public:
    using Lines = std::vector<std::shared_ptr<QXSubFormCellModel>>;

    explicit QXLinePrefetcher(const Lines& lines)
        : m_lines(lines)
    {
    }

    // A column whose cell the pass reads in each line; it must outlive the prefetcher.
    void addColumn(const QXLineColumn& column) { m_columns.push_back(&column); }
    // The pass reads the entries of each line's record as well.
    void addRecords() { m_readsRecords = true; }

    // Called as the pass reaches the line at `index`.
    void ahead(size_t index) const
    {
        size_t count = m_lines.size();
        if (index + lineDistance < count)
            line(m_lines[index + lineDistance].get());
        if (index + fieldsDistance < count) {
            const QXSubFormCellModel& ahead = *m_lines[index + fieldsDistance];
            const auto& fields = ahead.fieldsArray();
            // A line's ten or so fields' pointers fill three cache lines.
            for (size_t i = 0; i < fields.size(); i += cacheLineSlots)
                __builtin_prefetch(&fields[i]);
        }
        if (index + cellDistance < count) {
            const QXSubFormCellModel& ahead = *m_lines[index + cellDistance];
            const auto& fields = ahead.fieldsArray();
            for (const QXLineColumn* column : m_columns) {
                if (column->place() < fields.size() && fields[column->place()])
                    cell(fields[column->place()].get());
            }
            if (m_readsRecords && ahead.dataDic().isDictionary())
                entries(ahead.dataDic());
        }
        if (index + valueDistance < count && !m_columns.empty()) {
            const auto& fields = m_lines[index + valueDistance]->fieldsArray();
            for (const QXLineColumn* column : m_columns) {
                if (column->place() < fields.size() && fields[column->place()])
                    value(fields[column->place()]->value());
            }
        }
    }

    // The members a pass reads of a line: its reference counts, its fields and its record; their
    // places are worked out, nothing is read.
    static void line(const QXSubFormCellModel* line)
    {
        __builtin_prefetch(reinterpret_cast<const char*>(line) - sizeof(void*) * 2, 1);
        __builtin_prefetch(&line->fieldsArray());
        __builtin_prefetch(&line->dataDic());
    }

    // The members a pass reads of a cell: its reference counts and flags, its id and its value;
    // as for a line, nothing is read.
    static void cell(const QXFormFieldCellModel* cell)
    {
        __builtin_prefetch(reinterpret_cast<const char*>(cell) - sizeof(void*) * 2, 1);
        __builtin_prefetch(&cell->Id());
        __builtin_prefetch(&cell->value());
    }

    // The text a value holds, kept apart from the cell that holds the value; the cell is at hand.
    static void value(const qx::Value& value)
    {
        if (value.isString())
            __builtin_prefetch(&value.asString());
    }

    // The entries of a record.
    static void entries(const qx::Value& record)
    {
        const auto& entries = record.entries();
        const char* first = reinterpret_cast<const char*>(entries.data());
        const char* end = reinterpret_cast<const char*>(entries.data() + entries.size());
        for (const char* at = first; at < end; at += 64)
            __builtin_prefetch(at);
    }

private:
    static constexpr size_t lineDistance = 8;
    static constexpr size_t fieldsDistance = 4;
    static constexpr size_t cellDistance = 2;
    static constexpr size_t valueDistance = 1;
    static constexpr size_t cacheLineSlots = 64 / sizeof(std::shared_ptr<QXFormFieldCellModel>);

    const Lines& m_lines;
    std::vector<const QXLineColumn*> m_columns;
    bool m_readsRecords { false };
};
