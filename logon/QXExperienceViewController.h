#pragma once

#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>

// The try-out list: the server's try-out products and then the positions of the product picked,
// over a blurred picture of the log-on screen. Picking a position records the usage event, closes
// the list and hands the position to the opener.
class QXExperienceViewController : public qx::ViewController {
public:
    using ChooseDoneBlock = std::function<void(const qx::Value& position)>;

    // Takes the picture of the window as it is now, before the list covers it.
    QXExperienceViewController();
    ~QXExperienceViewController() override;

    std::string className() const override { return "QXExperienceViewController"; }

    void viewDidLoad() override;
    void getForExperienceTenants();
    void backAction();

    long tableViewNumberOfRowsInSection(qx::TableView&, long section) override;
    std::optional<double> tableViewHeightForRow(qx::TableView&, const qx::IndexPath&) override;
    std::shared_ptr<qx::TableViewCell> tableViewCellForRow(qx::TableView&, const qx::IndexPath&) override;
    void tableViewDidSelectRow(qx::TableView&, const qx::IndexPath&) override;

    const ChooseDoneBlock& chooseDoneBlock() const { return m_chooseDoneBlock; }
    void setChooseDoneBlock(ChooseDoneBlock block) { m_chooseDoneBlock = std::move(block); }

    bool isChoosePosition() const { return m_isChoosePosition; }
    const qx::Value& allExperienceData() const { return m_allExperienceData; }
    const qx::Value& chooseDic() const { return m_chooseDic; }
    const qx::Image& backgroundImage() const { return m_backgroundImage; }

private:
    bool m_isChoosePosition { false };
    qx::Value m_allExperienceData { qx::Value::array() };
    qx::Value m_chooseDic { qx::Value::dictionary() };
    qx::Image m_backgroundImage;
    ChooseDoneBlock m_chooseDoneBlock;
};
