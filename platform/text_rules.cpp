/*
 * Stateless helpers that read a leading number, split a path at its last slash, change letter case
 * and trim spaces. caseRenamed maps through inCase and then back through it, to prove that no
 * spelling is lost. The QString form of trimBlanks leaves the search to the QStringView form.
 */
#include "platform/text_rules.h"

#include <algorithm>
#include <cmath>

namespace gal {

double textValue(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto blank = [&](qsizetype k) { return k < n && (text.at(k) == u' ' || text.at(k) == u'\t'); };
    while (blank(i))
        ++i;
    double sign = 1.0;
    if (i < n && (text.at(i) == u'-' || text.at(i) == u'+')) {
        if (text.at(i) == u'-')
            sign = -1.0;
        ++i;
    }
    double value = 0.0;
    bool digits = false;
    // isDigit also accepts the digits of other scripts. The limit of 128 keeps them out, since
    // subtracting '0' gives the right value only for ASCII digits.
    while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128) {
        value = value * 10 + (text.at(i).unicode() - '0');
        digits = true;
        ++i;
    }
    if (i < n && text.at(i) == u'.') {
        ++i;
        double scale = 0.1;
        while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128) {
            value += scale * (text.at(i).unicode() - '0');
            scale /= 10;
            digits = true;
            ++i;
        }
    }
    // A sign or a point alone is no number, while "5." gives 5 and "-.5" gives -0.5.
    if (!digits)
        return 0.0;
    if (i < n && (text.at(i) == u'e' || text.at(i) == u'E')) {
        qsizetype j = i + 1;
        int expSign = 1;
        if (j < n && (text.at(j) == u'-' || text.at(j) == u'+')) {
            expSign = text.at(j) == u'-' ? -1 : 1;
            ++j;
        }
        int exponent = 0;
        bool expDigits = false;
        // The limit keeps the int from overflowing: 399 may still take one more digit, so 3999 is
        // the largest exponent and further digits go unread.
        while (j < n && text.at(j).isDigit() && text.at(j).unicode() < 128 && exponent < 400) {
            exponent = exponent * 10 + (text.at(j).unicode() - '0');
            expDigits = true;
            ++j;
        }
        // An "e" without digits after it is trailing text: "2em" gives 2.
        if (expDigits)
            value *= std::pow(10.0, expSign * exponent);
    }
    return sign * value;
}

QString folderPart(const QString &path)
{
    // Without a slash the folder part is empty and fileNamePart returns the whole path, so the two
    // parts joined give the path again.
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString fileNamePart(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

QString inCase(const QString &text, bool upper) { return upper ? text.toUpper() : text.toLower(); }

QString caseRenamed(const QString &name, bool upper)
{
    const bool ascii = std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii)
        return inCase(name, upper);
    QString renamed;
    renamed.reserve(name.size());
    for (qsizetype i = 0; i < name.size();) {
        // One character: a surrogate pair, or a single unit (a lone surrogate holds a byte
        // of a name that is not UTF-8 and has no case).
        const qsizetype length =
            name.at(i).isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QString character = name.mid(i, length);
        const QString mapped = inCase(character, upper);
        // The upper case of U+00DF is "SS", two units that are no surrogate pair, so it does not
        // count as one character.
        const bool one = mapped.size() == 1 || (mapped.size() == 2 && mapped.at(0).isHighSurrogate());
        // One character that fails keeps the whole name, never a partly changed one. U+017F
        // becomes S, which comes back as s, so a name holding it stays.
        if (!one || (mapped != character && inCase(mapped, !upper) != character))
            return name;
        renamed += mapped;
        i += length;
    }
    return renamed;
}

QStringView trimBlanks(QStringView text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text.at(b) == u' ')
        ++b;
    while (e > b && text.at(e - 1) == u' ')
        --e;
    return text.sliced(b, e - b);
}

QString trimBlanks(const QString &text)
{
    const QStringView trimmed = trimBlanks(QStringView(text));
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

}  // namespace gal
