#pragma once

#include <QByteArray>
#include <QString>

namespace gal {

// A link target for an href or src: the bytes of the name on disk (UTF-8 where the name is
// UTF-8), every byte outside letters, digits, "-", ".",
// "_", "~" and "/" percent-encoded, so that blanks, "#", "?", "%", ":" or quotes in a
// file name neither change the URL nor break the attribute. Ordinary names pass as they are.
QByteArray linkTarget(const QString &target);

// Text shown in a page: UTF-8, a byte of a name that is not UTF-8 shown as U+FFFD, with "&", "<", ">" and '"' written as entities.
QByteArray visibleText(const QString &text);

}  // namespace gal

namespace gal {

// A text from a file as a JSON string for a script inside a page: quotes, backslashes and
// controls escaped, and "<", ">", "&" and the line separators written as \u escapes, so
// that no "</script>" or "<!--" can close or open anything in the page.
QByteArray scriptString(const QString &text);

}  // namespace gal
