#pragma once

#include "platform/media/ZBarReaderDelegate.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>

// The personal page: the fourth tab's root. Its bar's scan button opens the code reader; a code
// holding "http" opens as a web page, any other text shows in an alert.
class QXMeViewController : public qx::ViewController, public qx::ZBarReaderDelegate {
public:
    QXMeViewController();
    ~QXMeViewController() override;

    std::string className() const override { return "QXMeViewController"; }

    void viewDidLoad() override;
    void openScan();
    // What a read code does: a web page for an address, an alert for any other text.
    void showScanResult(const std::string& text);

    void imagePickerControllerDidFinishPickingMediaWithInfo(qx::ViewController& reader, const qx::ZBarReaderInfo&) override;
    void imagePickerControllerDidCancel(qx::ViewController& reader) override;
};
