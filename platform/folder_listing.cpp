#include "file_system.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace gal {

namespace {

// Every name in the form its order is decided on: the ASCII letters folded to lower case,
// each UTF-16 unit high byte first, so that memcmp compares two names unit by unit.
std::vector<uchar> foldedKeys(QStringView names)
{
    std::vector<uchar> keys(size_t(names.size()) * 2);
    uchar *k = keys.data();
    for (const QChar c : names) {
        char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            u += u'a' - u'A';
        *k++ = uchar(u >> 8);
        *k++ = uchar(u);
    }
    return keys;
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

void FolderListing::sortByName()
{
    if (m_files.size() < 2 && m_folders.size() < 2)
        return;
    const std::vector<uchar> keys = foldedKeys(m_names);
    // Letter case aside first; names that differ only in case by their codes.
    auto before = [&](const Span &a, const Span &b) {
        const int c = std::memcmp(keys.data() + 2 * a.offset, keys.data() + 2 * b.offset,
                                  size_t(2 * std::min(a.length, b.length)));
        if (c != 0)
            return c < 0;
        if (a.length != b.length)
            return a.length < b.length;
        return name(a) < name(b);
    };
    std::sort(m_files.begin(), m_files.end(), before);
    std::sort(m_folders.begin(), m_folders.end(), before);
}

}  // namespace gal
