#pragma once

#include <QString>

namespace gal {

// Modal message boxes under the application title, without an icon. Carriage returns
// inside a text are line breaks on screen; the text itself keeps them.
class Messages {
public:
    virtual ~Messages() = default;
    virtual void beep() = 0;
    virtual void showOk(const QString &text) = 0;
    // True for "Si", false for "No".
    virtual bool askYesNo(const QString &text) = 0;
};

inline const QString &applicationTitle()
{
    static const QString title = QStringLiteral("Galventorium");
    return title;
}

}  // namespace gal
