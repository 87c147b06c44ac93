#pragma once

#include "form/model/QXFormFieldMap.h"
#include "foundation/QXBaseModel.h"
#include "net/QXOutcome.h"
#include "platform/base/Subscription.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QXFormFieldCellModel;

// One line of a sub-form in a list field: its stored record, one field model per column, its action
// toward the server ("create", "update", "delete", "ignore"), its card on the screen and its share of
// the list field's line count and height.
class QXSubFormCellModel : public QXBaseModel, public std::enable_shared_from_this<QXSubFormCellModel> {
public:
    QXSubFormCellModel();
    ~QXSubFormCellModel() override;

    // The record is held, not copied: it is the dictionary the list field keeps in its value.
    static std::shared_ptr<QXSubFormCellModel> create(const qx::Value& dataDic, const qx::Value& subRoleActionDic,
        const std::shared_ptr<QXFormFieldCellModel>& fatherField, bool isCreatedByReferenced, bool isShowing);
    void initWithDataDic(const qx::Value& dataDic, const qx::Value& subRoleActionDic,
        const std::shared_ptr<QXFormFieldCellModel>& fatherField, bool isCreatedByReferenced, bool isShowing);

    // A line built apart under a stand-in of its list field (QXFormFieldCellModel::LinesBuiltApart)
    // becomes a line of the field itself, its fields entries of the form's table. Main queue. The
    // fields it puts out of the table are handed to `replaced` when one is given.
    void joinListField(const std::shared_ptr<QXFormFieldCellModel>& father, std::vector<std::shared_ptr<void>>* replaced = nullptr);
    // Puts the record's values into the line's fields and asks the server again for the files of its
    // stored picture and attachment columns: the line screen calls it as it opens or drops its edits.
    void fillFieldsData();
    // Asks for the files of a stored line's picture and attachment columns when something shows them:
    // a line's card or row asks as it is bound, the line screen through fillFieldsData. A stored line
    // is made without asking, so a form of thousands of lines opens without a request per line.
    // Answers true when the files are on their way: `arrived` is then called once, on the main queue,
    // when every column asked has answered, with the first failure or success; after a failure a
    // later call asks again. Answers false when they have come already or nothing is to be asked.
    // Main queue.
    bool loadFileColumns(std::function<void(const QXOutcome&)> arrived);
    void refreshDataDic();
    void checkAppearance();
    // Renumbers the line to the 0-based position.
    void reSetOrderIndex(int64_t position);
    // 0 stores the line in its list field, 1 deletes it.
    void changeSubFormAction(int action);
    // A created line that the server holds after all (the save that sent it lost its answer) is
    // sent as an update of that line from now on, so that a second save does not create it again.
    void markCreatedLineStored();
    // Stores a computed result of one of the line's cells as changeSubFormAction(0) stores the line,
    // but writes only that cell's key into the record: a column formula changes one cell in every
    // line of a long list, and the line's other cells may hold edits its screen has not kept yet.
    // A line that is not yet in its list, or a picture or attachment cell, takes the full path.
    // Answers whether only the cell's key was written (false: the whole record was stored again).
    bool storeComputedCell(const std::shared_ptr<QXFormFieldCellModel>& cell);
    // Answers whether every required column has a value; alerts the missing ones otherwise.
    bool checkNoNullableField();
    // Handler of "saveSubFormDone" followed by the list field's id: a rule result for this line.
    void saveSubForm(int64_t lastSenderlineNumber);

    std::shared_ptr<QXFormFieldCellModel> fatherFieldModel() const { return m_fatherFieldModel.lock(); }
    bool haveRefreshData() const { return m_haveRefreshData; }
    void setHaveRefreshData(bool value) { m_haveRefreshData = value; }
    const QXFormFieldMapPointer& sameLineFieldsDic() const { return m_sameLineFieldsDic; }
    bool isModify() const { return m_isModify; }
    // Observers run after the flag is stored, so a line screen learns of every change of its line.
    void setIsModify(bool);
    using IsModifyObserver = std::function<void(bool)>;
    uint64_t addIsModifyObserver(IsModifyObserver);
    void removeIsModifyObserver(uint64_t token);
    bool isShowing() const { return m_isShowing; }
    void setIsShowing(bool value) { m_isShowing = value; }
    const qx::Value& Id() const { return m_Id; }
    void setId(qx::Value value) { m_Id = std::move(value); }
    const qx::Value& dataDic() const { return m_dataDic; }
    const std::vector<std::shared_ptr<QXFormFieldCellModel>>& fieldsArray() const { return m_fieldsArray; }
    const std::vector<std::shared_ptr<QXFormFieldCellModel>>& expressions() const { return m_expressions; }
    double height() const { return m_height; }
    void setHeight(double value) { m_height = value; }
    double lineHeight() const { return m_lineHeight; }
    int64_t visibleLineNum() const { return m_visibleLineNum; }
    void setVisibleLineNum(int64_t value) { m_visibleLineNum = value; }
    int64_t orderIndex() const { return m_orderIndex; }
    void setOrderIndex(int64_t value) { m_orderIndex = value; }
    const qx::Value& firstImage() const { return m_firstImage; }
    const qx::Value& allImages() const { return m_allImages; }
    bool isDeleted() const { return hasAction("delete"); }

    // Takes the line's fields out of the form's maps and the line out of its list field.
    void unlinkFromForm();

    const QXModelFieldTable& fieldTable() const override;

private:
    enum class FileColumns : uint8_t {
        NotAsked,
        Asking,
        Arrived,
    };

    void stopObservingSaveDone();
    // Puts the record's values into the columns that are not picture or attachment columns.
    void fillValueColumns();
    // Asks for the files of every stored column of pictures or attachments that has not been
    // edited; answers whether one was asked.
    bool askFileColumns();
    void fileColumnAnswered(const QXOutcome&);
    // Writes the cell's value into the record as a refresh does; keyText is scratch space.
    void storeInRecord(const QXFormFieldCellModel& field, std::string& keyText);
    // Whether the record's "Action" is the given one.
    bool hasAction(std::string_view action) const;
    // The record's "Action" where the record holds it, valid until the record's keys change.
    const qx::Value* storedAction() const;
    static bool isText(const qx::Value&, std::string_view);

    std::weak_ptr<QXFormFieldCellModel> m_fatherFieldModel;
    bool m_haveRefreshData { false };
    QXFormFieldMapPointer m_sameLineFieldsDic { std::make_shared<QXFormFieldMap>() };
    bool m_isModify { false };
    bool m_isShowing { false };
    qx::Value m_Id;
    qx::Value m_dataDic;
    std::vector<std::shared_ptr<QXFormFieldCellModel>> m_fieldsArray;
    std::vector<std::shared_ptr<QXFormFieldCellModel>> m_expressions;
    double m_height { 0 };
    double m_lineHeight { 0 };
    int64_t m_visibleLineNum { 0 };
    int64_t m_orderIndex { 0 };
    // Whether a column's appearance follows a field's value (enable, show, or show its group by a
    // condition). Without such a column the line's appearance is settled once its fields are made,
    // so a computed cell stored later need not recount the card.
    bool m_appearanceFollowsValues { false };
    qx::Value m_firstImage;
    qx::Value m_allImages { qx::Value::array() };
    qx::Subscription m_saveDoneObserver;
    FileColumns m_fileColumns { FileColumns::NotAsked };
    // The file-list requests asked and not answered yet, the first failure among them, and those
    // waiting for the last answer.
    size_t m_fileAnswersAwaited { 0 };
    std::optional<QXOutcome> m_fileFailure;
    std::vector<std::function<void(const QXOutcome&)>> m_fileWaiters;
    // Replaced, never changed in place, as the field models keep theirs.
    std::shared_ptr<const std::vector<std::pair<uint64_t, IsModifyObserver>>> m_isModifyObservers;
    uint64_t m_nextObserverToken { 1 };
    bool m_unlinked { false };
    // The list field whose lines include this one, kept by that field as it adds and removes lines
    // (QXFormFieldCellModel::hasSubFormLine); compared, never followed.
    friend class QXFormFieldCellModel;
    const QXFormFieldCellModel* m_holdingList { nullptr };
};

// Finds one column's cell in line after line of a list. The lines are made from one template, so
// the column stands at the same place among every line's fields and the cells' ids share one stored
// text: the place where the cell stood in the last line is tried first, which spares a look-up in
// each line's map. The line's map answers where the place does not hold the column.
class QXLineColumn {
public:
    explicit QXLineColumn(std::string id)
        : m_id(std::move(id))
    {
    }
    const std::string& id() const { return m_id; }
    // The cell as the line holds it (a null pointer when it has none), valid while the line's fields
    // and map stay as they are: a pass over many lines reads it without taking a reference of its own.
    const std::shared_ptr<QXFormFieldCellModel>& cellIn(const QXSubFormCellModel& line);
    // The place among a line's fields where the column stood in the last line read; none before the
    // first.
    size_t place() const { return m_place; }

private:
    std::string m_id;
    size_t m_place { static_cast<size_t>(-1) };
    // The id of the cell found last, as its cells store it.
    qx::Value m_storedId;
    // The lines' template when it has no such column: then no line made from it has the cell.
    std::shared_ptr<const void> m_absentFrom;
};
