#include "file_system.h"

#include <algorithm>
#include <vector>

namespace gal {

namespace {

// A name's unit as the order sees it: the ASCII letters folded to lower case.
inline char16_t folded(char16_t u)
{
    return u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
}

}  // namespace

void FolderListing::clear()
{
    m_names.clear();
    m_files.clear();
    m_folders.clear();
}

void FolderListing::add(QStringView name, Kind kind)
{
    (kind == File ? m_files : m_folders).append({m_names.size(), name.size()});
    m_names.append(name);
}

void FolderListing::add(QLatin1StringView name, Kind kind)
{
    (kind == File ? m_files : m_folders).append({m_names.size(), name.size()});
    m_names.append(name);
}

void FolderListing::sortByName()
{
    sortSpans(m_files);
    sortSpans(m_folders);
}

void FolderListing::sortSpans(QList<Span> &spans)
{
    if (spans.size() < 2)
        return;
    const char16_t *units = reinterpret_cast<const char16_t *>(m_names.constData());

    // The names of a folder often share their beginning ("IMG_2024"): the four units
    // after what all of them share, folded and taken as one number, decide most
    // comparisons at once.
    const char16_t *first = units + spans.first().offset;
    qsizetype shared = spans.first().length;
    for (const Span &s : std::as_const(spans)) {
        const char16_t *u = units + s.offset;
        const qsizetype limit = std::min(shared, s.length);
        qsizetype n = 0;
        while (n < limit && folded(u[n]) == folded(first[n]))
            ++n;
        shared = n;
    }
    m_sortItems.resize(size_t(spans.size()));
    SortItem *items = m_sortItems.data();
    for (qsizetype i = 0; i < spans.size(); ++i) {
        const Span &s = spans[i];
        const char16_t *u = units + s.offset + shared;
        const qsizetype n = std::min<qsizetype>(s.length - shared, 4);
        quint64 key = 0;
        for (qsizetype k = 0; k < 4; ++k)
            key = (key << 16) | (k < n ? folded(u[k]) : 0);
        items[i] = {key, s};
    }

    // Letter case aside first, a name before the longer names it begins; names that
    // differ only in case by their codes.
    std::sort(items, items + spans.size(), [&](const SortItem &x, const SortItem &y) {
        if (x.key != y.key)
            return x.key < y.key;
        const char16_t *a = units + x.span.offset;
        const char16_t *b = units + y.span.offset;
        const qsizetype n = std::min(x.span.length, y.span.length);
        for (qsizetype i = shared + 4; i < n; ++i)
            if (folded(a[i]) != folded(b[i]))
                return folded(a[i]) < folded(b[i]);
        if (x.span.length != y.span.length)
            return x.span.length < y.span.length;
        return name(x.span) < name(y.span);
    });
    for (qsizetype i = 0; i < spans.size(); ++i)
        spans[i] = items[i].span;
}

}  // namespace gal
