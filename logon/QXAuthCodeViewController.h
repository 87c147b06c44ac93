#pragma once

#include "platform/gfx/Image.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QXImageView;

// The captcha page: over a blurred picture of the window it shows the captcha image of the chosen
// server and one field. Return hands the typed text back and closes the page; a tap on the image
// loads a new one. The text is not checked here: the server judges it with the next log-on.
class QXAuthCodeViewController : public qx::ViewController, public qx::TextFieldDelegate {
public:
    using InputDoneBlock = std::function<void(const std::string& text)>;

    // Takes the picture of the window as it is now, before the page covers it.
    QXAuthCodeViewController();
    ~QXAuthCodeViewController() override;

    std::string className() const override { return "QXAuthCodeViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void createUI();
    void getAuthCodeImage();

    bool textFieldShouldReturn(qx::TextField&) override;
    bool textFieldShouldChangeCharactersInRange(qx::TextField&, qx::TextRange, const std::string& replacement) override;
    void touchesEnded(const qx::TouchList&) override;

    const InputDoneBlock& inputDoneBlock() const { return m_inputDoneBlock; }
    void setInputDoneBlock(InputDoneBlock block) { m_inputDoneBlock = std::move(block); }

    std::shared_ptr<qx::TextField> authCodeTextField() const { return m_authCodeTextField; }
    std::shared_ptr<QXImageView> authCodeImageView() const { return m_authCodeImageView; }
    const qx::Image& backgroundImage() const { return m_backgroundImage; }
    // The address of the last image asked for.
    const std::string& lastImageAddress() const { return m_lastImageAddress; }

    // The image address for two random draws: the base address, "/checkCode.ashx?" and the
    // fraction r / n in single precision with six decimals, where n = first % 1000 + 1 and
    // r = second % n; 0.1 stands in for a zero fraction.
    static std::string captchaAddress(const std::string& baseUrl, uint32_t first, uint32_t second);
    // Where the random draws come from; tests fix them. None restores the system's generator.
    static void setRandomSource(std::function<uint32_t()>);

private:
    InputDoneBlock m_inputDoneBlock;
    std::shared_ptr<qx::TextField> m_authCodeTextField;
    std::shared_ptr<QXImageView> m_authCodeImageView;
    qx::Image m_backgroundImage;
    std::string m_lastImageAddress;
};
