#pragma once

#include "platform/base/Value.h"
#include "platform/ui/TableViewCell.h"
#include "report/QXSelectButton.h"

#include <memory>
#include <string>
#include <vector>

class QXLabel;
class QXReportQueryModel;
class QXReportQueryTabelViewCellDelegate;
class QXSelectButton;

namespace qx {
class Button;
class Label;
}

// The table row that shows and edits one report query condition: its header (red while the
// server requires it), its operator, and the value views its data type and operator call for: one
// value, a start and an end value, one or two date buttons, up to four address levels with a
// detail line, or nothing.
//
// The row edits nothing by itself. A tap on one of its views goes to the delegate with the kind
// of editor and, for a choice, the list; the delegate answers through setValue(), which writes the
// result into the row and into the condition. Every query panel hosts these rows:
//
//     auto row = std::make_shared<QXReportQueryTableViewCell>(qx::TableViewCellStyle::Subtitle, "reuseQueryCell");
//     row->setDelegate(panel);              // a QXReportQueryTabelViewCellDelegate
//     row->refreshWithQueryModel(condition); // the row's height is the condition's height()
//
// The region tree of address conditions is the bundle resource "Address" of type "json" (an
// array of {"Name", "Children"} nodes), read once per process and shared by the rows.
class QXReportQueryTableViewCell : public qx::TableViewCell, public QXSelectButtonDelegate {
public:
    static constexpr int startDateTag = 101;
    static constexpr int endDateTag = 102;
    static constexpr int firstDateTag = 100;
    static constexpr size_t maximumAddressButtons = 4;
    static constexpr double valueX = 185;
    static constexpr double slotHeight = 30;

    explicit QXReportQueryTableViewCell(qx::TableViewCellStyle = qx::TableViewCellStyle::Subtitle, std::string reuseIdentifier = {});
    ~QXReportQueryTableViewCell() override;

    std::string className() const override { return "QXReportQueryTableViewCell"; }

    std::shared_ptr<QXReportQueryTabelViewCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<QXReportQueryTabelViewCellDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<QXReportQueryModel> queryModel() const { return m_queryModel.lock(); }

    // Views, made on first use.
    std::shared_ptr<qx::Button> pullDownButton();
    const std::shared_ptr<qx::Label>& headerLabel() const { return m_headerLabel; }
    const std::shared_ptr<QXSelectButton>& operatorButton() const { return m_operatorButton; }
    std::shared_ptr<QXLabel> valueLabelStart();
    std::shared_ptr<QXLabel> valueLabelEnd();
    std::shared_ptr<QXSelectButton> dateButtonStart();
    std::shared_ptr<QXSelectButton> dateButtonEnd();
    const std::vector<std::shared_ptr<QXSelectButton>>& addressButtons() const { return m_addressButtons; }
    // The operator labels offered per data type (0 text, 1 number, 2 date, 3 address or choice).
    const std::vector<std::vector<std::string>>& operatorDataSources() const { return m_operatorDataSources; }
    // The list of region nodes each address button offers, under "address<level>".
    const qx::Value& addressDic() const { return m_addressDic; }

    void setSelected(bool selected, bool animated = false) override;

    // Keeps the condition and lays the row out for it.
    void refreshWithQueryModel(const std::shared_ptr<QXReportQueryModel>&);
    // Writes an editor's result into the row and the condition. The code is read only for the
    // operator button (none for a label without a code, "全部").
    void setValue(const qx::Value& value, const qx::Value& operatorName, const std::shared_ptr<qx::View>& forSubView);
    void removeSubViews();
    // The sub-regions of the named region in the list, or none.
    static qx::Value findAddressArrayWhitName(const std::string& name, const qx::Value& inAddressArray);
    // Clears the address levels from the index on and rebuilds the condition's value.
    void clearAddressFromIndex(size_t index);

    // Taps.
    void selectButtonTouchUp(QXSelectButton&) override;
    void beginEdit(QXLabel&);
    void pullDownButtonClicked(qx::Button&);

    // The region tree of the bundle, none when the resource is missing or unreadable.
    static qx::Value addressTree();

private:
    std::shared_ptr<QXSelectButton> makeSelectButton(const std::string& imageName, int tag);
    std::shared_ptr<QXLabel> makeValueLabel(int tag);
    void layoutAddressButtons(QXReportQueryModel&, double width);
    void addPullDownButton(const QXReportQueryModel&, double screenWidth);
    size_t shownAddressButtonCount() const;
    void askDelegate(const std::shared_ptr<qx::View>& subView, const qx::Value& oldValue, int64_t editType, const qx::Value& list);
    static std::string addressKey(size_t level);

    std::weak_ptr<QXReportQueryTabelViewCellDelegate> m_delegate;
    std::weak_ptr<QXReportQueryModel> m_queryModel;
    std::shared_ptr<qx::Button> m_pullDownButton;
    std::shared_ptr<qx::Label> m_headerLabel;
    std::shared_ptr<QXSelectButton> m_operatorButton;
    std::shared_ptr<QXLabel> m_valueLabelStart;
    std::shared_ptr<QXLabel> m_valueLabelEnd;
    std::shared_ptr<QXSelectButton> m_dateButtonStart;
    std::shared_ptr<QXSelectButton> m_dateButtonEnd;
    std::vector<std::shared_ptr<QXSelectButton>> m_addressButtons;
    std::vector<std::vector<std::string>> m_operatorDataSources;
    qx::Value m_addressDic { qx::Value::dictionary() };
    // The address levels the condition shown offers (at most four).
    size_t m_shownAddressLevels { 0 };
};
