#pragma once

#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>

// The add-server page: a server's display name and address over a blurred picture of the window.
// Return in the address field checks both, appends the server to the remembered server list, makes
// it the current server, writes the remembered-users file and hands the new entry back. A tap on the
// background closes the page without adding anything.
class QXAddServerViewController : public qx::ViewController, public qx::TextFieldDelegate {
public:
    using AddServerDoneBlock = std::function<void(const qx::Value& server)>;

    // Takes the picture of the window as it is now, before the page covers it.
    QXAddServerViewController();
    ~QXAddServerViewController() override;

    std::string className() const override { return "QXAddServerViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void createUI();

    bool textFieldShouldReturn(qx::TextField&) override;
    bool textFieldShouldChangeCharactersInRange(qx::TextField&, qx::TextRange, const std::string& replacement) override;
    void touchesEnded(const qx::TouchList&) override;

    // Whether the typed name or the typed address is already in the server list. Addresses are
    // compared in the form they would be stored in, so "h:80" and "http://h:80" are the same server.
    bool checkResetUrl() const;

    const AddServerDoneBlock& addServerDoneBlock() const { return m_addServerDoneBlock; }
    void setAddServerDoneBlock(AddServerDoneBlock block) { m_addServerDoneBlock = std::move(block); }

    std::shared_ptr<qx::TextField> serverNameTextField() const { return m_serverNameTextField; }
    std::shared_ptr<qx::TextField> urlTextField() const { return m_urlTextField; }
    const qx::Image& backgroundImage() const { return m_backgroundImage; }

    // The address as stored: "http://" goes in front only of an address without a scheme, so
    // "https://h" stays as it is.
    static std::string storedAddress(const std::string& typed);
    // The address with its scheme and host in lower case and without a closing "/", for comparing.
    static std::string comparableAddress(const std::string& address);

private:
    AddServerDoneBlock m_addServerDoneBlock;
    std::shared_ptr<qx::TextField> m_serverNameTextField;
    std::shared_ptr<qx::TextField> m_urlTextField;
    qx::Image m_backgroundImage;
};
