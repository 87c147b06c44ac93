#pragma once

class QXSelectButton;

// What a select button tells its owner: a touch that ended on it.
class QXSelectButtonDelegate {
public:
    virtual ~QXSelectButtonDelegate() = default;
    virtual void selectButtonTouchUp(QXSelectButton&) = 0;
};
