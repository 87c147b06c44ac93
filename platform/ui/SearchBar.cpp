/*
 * Shows a text field and an optional cancel button in one strip and turns their events into calls
 * on the search bar's delegate. Both controls are made when first needed and then kept. Editing
 * questions travel from the field through FieldDelegate, while text changes and the cancel tap
 * arrive as control actions. The delegate is held weakly and looked up again at each event;
 * without one, yes-or-no questions are answered yes and notifications are dropped.
 */
#include "platform/ui/SearchBar.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/SearchBarDelegate.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextFieldDelegate.h"

namespace qx {

// Passes the field's questions on to the search bar's delegate.
class SearchBar::FieldDelegate : public TextFieldDelegate {
public:
    explicit FieldDelegate(SearchBar& bar)
        : m_bar(bar)
    {
    }
    bool textFieldShouldBeginEditing(TextField&) override
    {
        auto delegate = m_bar.delegate();
        return !delegate || delegate->searchBarShouldBeginEditing(m_bar);
    }
    void textFieldDidBeginEditing(TextField&) override
    {
        if (auto delegate = m_bar.delegate())
            delegate->searchBarTextDidBeginEditing(m_bar);
    }
    bool textFieldShouldEndEditing(TextField&) override
    {
        auto delegate = m_bar.delegate();
        return !delegate || delegate->searchBarShouldEndEditing(m_bar);
    }
    void textFieldDidEndEditing(TextField&) override
    {
        if (auto delegate = m_bar.delegate())
            delegate->searchBarTextDidEndEditing(m_bar);
    }
    bool textFieldShouldChangeCharactersInRange(TextField&, TextRange range, const std::string& replacement) override
    {
        auto delegate = m_bar.delegate();
        return !delegate || delegate->searchBarShouldChangeTextInRange(m_bar, range, replacement);
    }
    // Return is accepted with or without a delegate, since searchBarSearchButtonClicked() gives no
    // answer to pass back.
    bool textFieldShouldReturn(TextField&) override
    {
        if (auto delegate = m_bar.delegate())
            delegate->searchBarSearchButtonClicked(m_bar);
        return true;
    }

private:
    // A plain reference: the bar owns this object through m_fieldDelegate and must outlive it.
    SearchBar& m_bar;
};

// Width and height fall back separately when zero or negative: an empty frame gives 320 × 44, a
// 200 × 0 one gives 200 × 44.
SearchBar::SearchBar(const Rect& frame)
    : View(Rect(frame.origin, { frame.width() > 0 ? frame.width() : 320, frame.height() > 0 ? frame.height() : defaultHeight }))
{
    setBackgroundColor(m_barTintColor);
}

SearchBar::~SearchBar() = default;

std::shared_ptr<TextField> SearchBar::searchField()
{
    if (!m_field) {
        m_field = std::make_shared<TextField>();
        m_field->setBorderStyle(TextBorderStyle::RoundedRect);
        m_field->setReturnKeyType(ReturnKeyType::Search);
        m_field->setEnablesReturnKeyAutomatically(true);
        m_field->setClearButtonMode(TextFieldViewMode::WhileEditing);
        m_field->setFont(Font::systemFontOfSize(14));
        m_fieldDelegate = std::make_shared<FieldDelegate>(*this);
        m_field->setDelegate(m_fieldDelegate);
        m_field->addAction(ControlEventEditingChanged, [this](Control&) {
            if (auto delegate = m_delegate.lock())
                delegate->searchBarTextDidChange(*this, m_field->text());
        });
        addSubview(m_field);
        setNeedsLayout();
    }
    return m_field;
}

// Making the button does not show it; setShowsCancelButton() adds it to the bar, so it can be set
// up beforehand.
std::shared_ptr<Button> SearchBar::cancelButton()
{
    if (!m_cancelButton) {
        m_cancelButton = std::make_shared<Button>(ButtonType::System);
        m_cancelButton->setTitle("取消");
        m_cancelButton->addAction(ControlEventTouchUpInside, [this](Control&) {
            if (auto delegate = m_delegate.lock())
                delegate->searchBarCancelButtonClicked(*this);
        });
    }
    return m_cancelButton;
}

// Reading does not make the field: until something else has, the text is empty.
std::string SearchBar::text() const
{
    return m_field ? m_field->text() : std::string();
}

void SearchBar::setText(const std::string& text)
{
    searchField()->setText(text);
}

std::string SearchBar::placeholder() const
{
    return m_field ? m_field->placeholder() : std::string();
}

void SearchBar::setPlaceholder(const std::string& placeholder)
{
    searchField()->setPlaceholder(placeholder);
}

void SearchBar::setShowsCancelButton(bool shows, bool)
{
    m_showsCancelButton = shows;
    // Hiding only takes the button out of the bar. The same object comes back next time, with its
    // title and actions.
    if (shows)
        addSubview(cancelButton());
    else if (m_cancelButton)
        m_cancelButton->removeFromSuperview();
    setNeedsLayout();
}

void SearchBar::setBarTintColor(const Color& color)
{
    m_barTintColor = color;
    setBackgroundColor(color);
}

bool SearchBar::becomeFirstResponder()
{
    return searchField()->becomeFirstResponder();
}

// With no field there is no focus to give up, so this succeeds without making one.
bool SearchBar::resignFirstResponder()
{
    return !m_field || m_field->resignFirstResponder();
}

bool SearchBar::isFirstResponder() const
{
    return m_field && m_field->isFirstResponder();
}

void SearchBar::layoutSubviews()
{
    Rect b = bounds();
    double right = b.width() - 8;
    if (m_showsCancelButton && m_cancelButton) {
        // In a 320-wide bar a button that needs 30 gets the 44 minimum. It starts at 272, and the
        // field runs from 8 to 268, leaving a gap of 4.
        double width = std::max(44.0, m_cancelButton->sizeThatFits({}).width + 8);
        m_cancelButton->setFrame({ b.width() - width - 4, (b.height() - 30) / 2, width, 30 });
        right = b.width() - width - 8;
    }
    // The first layout makes the field if nothing has asked for it yet. The lower bound of 0 keeps
    // its width from going negative in a very narrow bar.
    searchField()->setFrame({ 8, (b.height() - 28) / 2, std::max(0.0, right - 8), 28 });
}

} // namespace qx
