#pragma once

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <string>

// Track playback on the Baidu map, for one track configuration record. Its opener sets the title and the fields below before showing it.
class QXBDLocusPlaybackViewController : public qx::ViewController {
public:
    std::string className() const override { return "QXBDLocusPlaybackViewController"; }

    void viewDidLoad() override;

    const qx::Value& configInstanceId() const { return m_configInstanceId; }
    void setConfigInstanceId(qx::Value value) { m_configInstanceId = std::move(value); }

private:
    qx::Value m_configInstanceId;
};
