#include "html_escape.h"

#include "native_path.h"

namespace gal {

QByteArray linkTarget(const QString &target)
{
    // Qt leaves the unreserved characters of RFC 3986 (letters, digits, "-", ".", "_",
    // "~") as they are and writes the rest as upper-case hex; "/" stays a separator.
    return nativePath(target).toPercentEncoding(QByteArrayLiteral("/"));
}

QByteArray visibleText(const QString &text)
{
    // The four characters Qt escapes are ASCII, so escaping before or after the UTF-8
    // gives the same bytes.
    return shownPath(text).toHtmlEscaped().toUtf8();
}

}  // namespace gal
