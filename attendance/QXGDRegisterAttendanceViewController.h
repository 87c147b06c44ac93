#pragma once

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <string>

// Attendance check-in and check-out on the AMap map. Its opener sets the title and the fields below before showing it.
class QXGDRegisterAttendanceViewController : public qx::ViewController {
public:
    std::string className() const override { return "QXGDRegisterAttendanceViewController"; }

    void viewDidLoad() override;

    const qx::Value& channel() const { return m_channel; }
    void setChannel(qx::Value value) { m_channel = std::move(value); }
    const qx::Value& configInstanceId() const { return m_configInstanceId; }
    void setConfigInstanceId(qx::Value value) { m_configInstanceId = std::move(value); }

private:
    qx::Value m_channel;
    qx::Value m_configInstanceId;
};
