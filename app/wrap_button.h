#pragma once

#include <QPushButton>

namespace gal {

// A command button whose caption wraps over as many centred lines as it needs.
class WrapButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Enter runs a focused button, as Space does.
    void keyPressEvent(QKeyEvent *event) override;
};

}  // namespace gal
