/*
 * Answers questions about file types from the rows of table: the type of a name, its word for the
 * page data, and whether a rule applies to an extension. Lookups by name go through a hash of the
 * whole extensions, while rows ending in "*" stand for prefixes and are matched only in
 * linkedByPage. The derived lists are built once, at first use, and then shared.
 */
#include "platform/file_types.h"

#include <QHash>

#include <cstring>

namespace gal::filetypes {

namespace {

// An extension in table must not be empty, or the index would fall before its first character.
bool isPrefix(const FileType &t) { return t.extension[std::strlen(t.extension) - 1] == '*'; }

QString prefixOf(const FileType &t)
{
    return QString::fromLatin1(t.extension, qsizetype(std::strlen(t.extension)) - 1);
}

// The whole extensions, looked up as the hash of a set: every file of a build asks.
const QHash<QString, const FileType *> &rows()
{
    // The values point into table itself, so a lookup copies no row.
    static const QHash<QString, const FileType *> byText = [] {
        QHash<QString, const FileType *> h;
        for (const FileType &t : table)
            if (!isPrefix(t))
                h.insert(QString::fromLatin1(t.extension), &t);
        return h;
    }();
    return byText;
}

}  // namespace

// The match is exact: the caller lowers the case first, as byName does.
const FileType *byExtension(QStringView lowerExtension) { return rows().value(lowerExtension.toString(), nullptr); }

const FileType *byName(QStringView fileName)
{
    // Only the part after the last dot counts: "a.b.JPG" is looked up as "jpg". A name without a
    // dot has no type.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot < 0 ? nullptr : byExtension(fileName.mid(dot + 1).toString().toLower());
}

QString kindWord(Kind kind)
{
    switch (kind) {
    case Kind::Picture: return QStringLiteral("foto");
    case Kind::Film: return QStringLiteral("film");
    case Kind::Sound: return QStringLiteral("musica");
    case Kind::Page: return QStringLiteral("pagina");
    case Kind::Document: return QStringLiteral("documento");
    }
    return QString();
}

QString dataKind(QStringView fileName)
{
    const FileType *t = byName(fileName);
    return t ? kindWord(t->kind) : QStringLiteral("altro");
}

// Expects upper case, as both lists are raised to it. A row "ab*", for example, would give the
// prefix "AB" and accept "ABC" as well as "AB".
bool linkedByPage(const QString &upperExtension)
{
    struct Linked {
        QStringList whole;
        QStringList prefixes;
    };
    static const Linked linked = [] {
        Linked l;
        for (const FileType &t : table)
            if (t.rules & LinkedByPage)
                (isPrefix(t) ? l.prefixes : l.whole)
                    .append(isPrefix(t) ? prefixOf(t).toUpper() : QString::fromLatin1(t.extension).toUpper());
        return l;
    }();
    if (linked.whole.contains(upperExtension))
        return true;
    for (const QString &prefix : linked.prefixes)
        if (upperExtension.startsWith(prefix))
            return true;
    return false;
}

const QStringList &listedByStar()
{
    static const QStringList types = [] {
        QStringList l;
        for (const FileType &t : table)
            if (t.rules & ListedByStar)
                l.append(QString::fromLatin1(t.extension).toUpper());
        return l;
    }();
    return types;
}

}  // namespace gal::filetypes
