/*
 * Converts file paths between the system's bytes and QString without losing a byte, and makes a
 * readable form for display. Reading decodes valid UTF-8 and keeps each other byte b as the lone
 * surrogate 0xDC00 + b; writing reverses both steps. The two directions agree only because
 * decodeOne refuses surrogates encoded as UTF-8, so a lone surrogate made by reading always stands
 * for one raw byte.
 */
#include "platform/native_path.h"

#include <algorithm>

namespace gal {

namespace {

constexpr char16_t escapeBase = 0xDC00;  // + the byte, for the bytes 0x80..0xFF

bool isEscape(char16_t u) { return u >= 0xDC80 && u <= 0xDCFF; }
bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The code point of the valid UTF-8 sequence at s[0..], and its length; 0 when the bytes
// there are not one (overlong forms, surrogates and values above U+10FFFF are not).
int decodeOne(const unsigned char *s, qsizetype left, char32_t &cp)
{
    const unsigned char b = s[0];
    int length;
    char32_t min;
    // 0x80..0xBF only continue a sequence, 0xC0 and 0xC1 could only begin overlong forms, and 0xF5
    // and above would pass U+10FFFF, so none of them is accepted as a first byte.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2, cp = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    for (int k = 1; k < length; ++k) {
        if ((s[k] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (s[k] & 0x3F);
    }
    // The first byte alone does not rule these out: E0 80 80 gives 0, below the minimum 0x800. ED
    // B3 A0 would give U+DCE0, the very unit that stands for the single byte E0, and writing it
    // back would change the name.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

void appendUtf8(QByteArray &out, char32_t cp)
{
    if (cp < 0x80) {
        out.append(char(cp));
    } else if (cp < 0x800) {
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else {
        out.append(char(0xF0 | (cp >> 18)));
        out.append(char(0x80 | ((cp >> 12) & 0x3F)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

QString pathFromNative(const char *bytes, qsizetype size)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes);
    qsizetype i = 0;
    while (i < size && s[i] < 0x80)
        ++i;
    if (i == size)
        return QString::fromLatin1(bytes, size);  // plain ASCII, the common case

    QString out = QString::fromLatin1(bytes, i);
    // Enough for the whole text: no byte gives more than one unit, and four bytes give two.
    out.reserve(size);
    while (i < size) {
        if (s[i] < 0x80) {
            out.append(QChar(char16_t(s[i])));
            ++i;
            continue;
        }
        char32_t cp;
        if (const int length = decodeOne(s + i, size - i, cp)) {
            if (cp >= 0x10000) {
                // U+1F600 leaves 0xF600 after the subtraction and becomes D83D DE00.
                out.append(QChar(char16_t(0xD800 + ((cp - 0x10000) >> 10))));
                out.append(QChar(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF))));
            } else {
                out.append(QChar(char16_t(cp)));
            }
            i += length;
        } else {
            // Only this one byte is kept, E0 as U+DCE0, and decoding tries again at the next, so a
            // broken sequence does not swallow valid text after it.
            out.append(QChar(char16_t(escapeBase + s[i])));
            ++i;
        }
    }
    return out;
}

QByteArray nativePath(const QString &path)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(path.constData());
    const qsizetype n = path.size();
    qsizetype i = 0;
    while (i < n && p[i] < 0x80)
        ++i;
    if (i == n)
        return path.toLatin1();

    QByteArray out = path.left(i).toLatin1();
    // A single unit makes at most three bytes, and a surrogate pair makes four from two.
    out.reserve(n * 3);
    for (; i < n; ++i) {
        const char16_t u = p[i];
        // The pair is tested before the escape, because the second half of a real pair can look
        // like one: U+1F480 is D83D DC80, and DC80 alone would be written as the byte 80.
        if (isHighSurrogate(u) && i + 1 < n && isLowSurrogate(p[i + 1])) {
            appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (p[i + 1] - 0xDC00));
            ++i;
        } else if (isEscape(u)) {
            out.append(char(u - escapeBase));
        } else if (isHighSurrogate(u) || isLowSurrogate(u)) {
            appendUtf8(out, 0xFFFD);  // no file name holds it; typed text at most
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

QString shownPath(const QString &path)
{
    const bool plain = std::none_of(path.cbegin(), path.cend(), [](QChar c) { return c.isSurrogate(); });
    if (plain)
        return path;
    QString shown = path;
    // data() detaches the copy, so the caller's path keeps its escapes. One unit replaces one
    // unit, and the length stays the same.
    char16_t *p = reinterpret_cast<char16_t *>(shown.data());
    const qsizetype n = shown.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (isHighSurrogate(p[i]) && i + 1 < n && isLowSurrogate(p[i + 1]))
            ++i;
        else if (isLowSurrogate(p[i]) || isHighSurrogate(p[i]))
            p[i] = 0xFFFD;
    }
    return shown;
}

}  // namespace gal
