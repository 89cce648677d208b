#pragma once

#include <QByteArray>
#include <QString>

namespace gal {

// File names on Linux are bytes, most often UTF-8 but not always (an old disc written in
// Latin-1 gives "Citt\xe0.jpg"). A path is held as text with every byte that is not part
// of a valid UTF-8 sequence kept as a lone surrogate U+DC80..U+DCFF (the "surrogate
// escape" of the desktop's tools), so that the text turns back into the very same bytes
// and two names that differ in one byte never become the same text.
//
// Every place that turns a path into bytes or back goes through this pair.
QString pathFromNative(const char *bytes, qsizetype size);
inline QString pathFromNative(const QByteArray &bytes) { return pathFromNative(bytes.constData(), bytes.size()); }
QByteArray nativePath(const QString &path);

// The path as a person reads it: each kept byte shows as U+FFFD, as file managers show
// a name they cannot decode. For the list, messages and the visible text of pages only.
QString shownPath(const QString &path);

}  // namespace gal
