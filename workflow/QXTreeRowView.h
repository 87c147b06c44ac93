#pragma once

class QXBaseModel;

// What an organisation tree record needs of the row that shows it: the record it is bound to now and
// its expand mark. The tree row derives from it.
class QXTreeRowView {
public:
    virtual ~QXTreeRowView() = default;

    // The record the row shows now; a reused row shows another record than before.
    virtual const QXBaseModel* boundModel() const = 0;
    virtual void refreshExpandMark(bool isExpand) = 0;
};
