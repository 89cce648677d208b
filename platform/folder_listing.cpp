#include "platform/file_system.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace gal {

namespace {

// A name's unit as the order sees it: the ASCII letters folded to lower case.
inline char16_t folded(char16_t u) { return u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u; }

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

void FolderListing::sortByName(const std::function<bool()> &pause)
{
    sortSpans(m_files, pause);
    sortSpans(m_folders, pause);
}

void FolderListing::sortSpans(QList<Span> &spans, const std::function<bool()> &pause)
{
    if (spans.size() < 2)
        return;
    const char16_t *units = reinterpret_cast<const char16_t *>(m_names.constData());
    // A huge folder is worked through in steps, with a pause between them.
    constexpr qsizetype run = 32768;
    auto step = [&](qsizetype i) {
        if (i % run == run - 1 && pause)
            pause();
    };

    // The names of a folder often share their beginning ("IMG_2024"): the four units
    // after what all of them share, folded and taken as one number, decide most
    // comparisons at once.
    const char16_t *first = units + spans.first().offset;
    qsizetype shared = spans.first().length;
    for (qsizetype i = 0; i < spans.size(); ++i) {
        const Span &s = spans[i];
        step(i);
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
        step(i);
        const char16_t *u = units + s.offset + shared;
        const qsizetype n = std::min<qsizetype>(s.length - shared, 4);
        quint64 key = 0;
        for (qsizetype k = 0; k < 4; ++k)
            key = (key << 16) | (k < n ? folded(u[k]) : 0);
        items[i] = {key, s};
    }

    // Letter case aside first, a name before the longer names it begins; names that
    // differ only in case by their codes.
    auto before = [&](const SortItem &x, const SortItem &y) {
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
    };
    // A huge folder is sorted in runs that are then merged.
    const size_t count = size_t(spans.size());
    std::vector<SortItem> merged;
    if (count <= size_t(run) || !pause) {
        std::sort(items, items + count, before);
    } else {
        for (size_t lo = 0; lo < count; lo += run) {
            std::sort(items + lo, items + std::min(lo + size_t(run), count), before);
            pause();
        }
        merged.resize(count);
        SortItem *from = items;
        SortItem *to = merged.data();
        for (size_t width = run; width < count; width *= 2) {
            for (size_t lo = 0; lo < count; lo += 2 * width) {
                const size_t mid = std::min(lo + width, count);
                const size_t hi = std::min(lo + 2 * width, count);
                size_t a = lo, b = mid, out = lo;
                while (a < mid && b < hi) {
                    to[out++] = before(from[b], from[a]) ? from[b++] : from[a++];
                    if (out % run == 0)
                        pause();
                }
                std::copy(from + a, from + mid, to + out);
                std::copy(from + b, from + hi, to + out + (mid - a));
            }
            std::swap(from, to);
        }
        items = from;
    }
    for (qsizetype i = 0; i < spans.size(); ++i) {
        step(i);
        spans[i] = items[i].span;
    }
}

}  // namespace gal
