/*
 * Declares a table row that keeps three buttons, one file model and a weak link to its delegate.
 * Whoever fills the row sets model and delegate; a tap reads both at that moment, and without a
 * living delegate it reaches nobody.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace qx {
class Button;
}
class QXFinishedActionTableViewCellDelegate;
class QXFileModel;

// The row that opens under a finished file: open it in another application, show where it comes
// from, delete it.
class QXFinishedActionTableViewCell : public qx::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "FinishedActionCell";
    // The buttons' tags.
    enum Action : int64_t {
        // The codes equal the places in the constructor's title array, so the two change together.
        ActionOpenWith = 0,
        ActionShowSource = 1,
        ActionDelete = 2,
    };

    QXFinishedActionTableViewCell(qx::TableViewCellStyle, const std::string& reuseIdentifier);
    ~QXFinishedActionTableViewCell() override;

    std::string className() const override { return "QXFinishedActionTableViewCell"; }

    void onActionButtonClicked(qx::Button&);

    const std::array<std::shared_ptr<qx::Button>, 3>& buttons() const { return m_buttons; }
    const std::shared_ptr<QXFileModel>& fileModel() const { return m_fileModel; }
    // A reused row needs its new model set, or a tap reports the former file.
    void setFileModel(std::shared_ptr<QXFileModel> model) { m_fileModel = std::move(model); }
    std::shared_ptr<QXFinishedActionTableViewCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<QXFinishedActionTableViewCellDelegate> delegate) { m_delegate = std::move(delegate); }

private:
    std::array<std::shared_ptr<qx::Button>, 3> m_buttons;
    std::shared_ptr<QXFileModel> m_fileModel;
    // Weak, so the row does not keep its delegate alive; delegate() gives null once that is gone.
    std::weak_ptr<QXFinishedActionTableViewCellDelegate> m_delegate;
};
