#include "html_escape.h"

#include "native_path.h"

namespace gal {

namespace {
bool plainInUrl(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~' || c == '/';
}
}  // namespace

QByteArray linkTarget(const QString &target)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = nativePath(target);
    QByteArray out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        if (plainInUrl(c)) {
            out.append(c);
        } else {
            const auto b = static_cast<unsigned char>(c);
            out.append('%').append(hex[b >> 4]).append(hex[b & 15]);
        }
    }
    return out;
}

QByteArray visibleText(const QString &text)
{
    const QByteArray utf8 = shownPath(text).toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
        case '&': out.append("&amp;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        case '"': out.append("&quot;"); break;
        default: out.append(c);
        }
    }
    return out;
}

}  // namespace gal
