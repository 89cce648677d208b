#include "generation/html_escape.h"

#include "platform/native_path.h"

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

namespace gal {

QByteArray scriptString(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\') {
            out += u'\\';
            out += c;
        } else if (u < 0x20 || u == u'<' || u == u'>' || u == u'&' || u == 0x7F || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\u") + QString::number(u, 16).rightJustified(4, u'0');
        else
            out += c;
    }
    out += u'"';
    // Surrogate pairs become one character in UTF-8, a lone one U+FFFD.
    return out.toUtf8();
}

}  // namespace gal
