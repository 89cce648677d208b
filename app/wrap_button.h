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
};

}  // namespace gal
