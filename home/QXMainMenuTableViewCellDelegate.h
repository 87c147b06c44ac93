#pragma once

#include <memory>

class QXMenuCellModel;

// What a main-menu row tells its screen: an icon of the row was tapped.
class QXMainMenuTableViewCellDelegate {
public:
    virtual ~QXMainMenuTableViewCellDelegate() = default;
    virtual void menuClickedWithModel(const std::shared_ptr<QXMenuCellModel>&) = 0;
};
