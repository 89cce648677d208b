#include "app/list_entries.h"

#include <algorithm>
#include <cstring>

namespace gal {

namespace {

// Units of one block of names: large enough that a block serves thousands of entries.
constexpr qsizetype blockUnits = qsizetype(1) << 14;

}  // namespace

ListEntries::ListEntries() { m_folders.emplace_back(); }

ListEntries::~ListEntries() = default;

QString ListEntries::at(qsizetype row) const
{
    const Entry &e = m_entries[size_t(row)];
    const QString &folder = m_folders[e.folder];
    if (e.nameLength == 0)
        return folder;
    QString text;
    text.reserve(folder.size() + e.nameLength);
    text.append(folder);
    text.append(QStringView(e.name, e.nameLength));
    return text;
}

qsizetype ListEntries::length(qsizetype row) const
{
    const Entry &e = m_entries[size_t(row)];
    return m_folders[e.folder].size() + e.nameLength;
}

void ListEntries::append(QStringView text)
{
    const qsizetype slash = text.lastIndexOf(u'/');
    const QStringView folder = text.first(slash + 1);
    quint32 index = 0;
    if (!folder.isEmpty())
        index = folder == QStringView(m_folders[m_lastFolder]) ? m_lastFolder : folderIndex(folder.toString());
    push(index, text.sliced(slash + 1));
}

void ListEntries::append(const QString &folder, QStringView name)
{
    // The scan hands the same folder text for every file of a folder: the same data is the
    // same folder without comparing it.
    const QString &last = m_folders[m_lastFolder];
    const bool same = folder.size() == last.size() && (folder.constData() == last.constData() || folder == last);
    push(folder.isEmpty() ? 0 : same ? m_lastFolder : folderIndex(folder), name);
}

quint32 ListEntries::folderIndex(const QString &folder)
{
    const auto found = m_folderIndex.constFind(folder);
    if (found != m_folderIndex.constEnd()) {
        m_lastFolder = found.value();
    } else {
        m_lastFolder = quint32(m_folders.size());
        m_folders.push_back(folder);
        m_folderIndex.insert(folder, m_lastFolder);
    }
    return m_lastFolder;
}

void ListEntries::push(quint32 folder, QStringView name)
{
    const qsizetype units = name.size();
    if (units > m_blockFree) {
        m_blockFree = std::max(blockUnits, units);
        m_blocks.emplace_back(new char16_t[size_t(m_blockFree)]);
        m_blockNext = m_blocks.back().get();
    }
    // Copied by a loop of our own: a library memmove for every name of a million, a few
    // bytes each, made the whole scan a sixth slower on this machine's AVX-512 variant.
    const char16_t *from = name.utf16();
    qsizetype i = 0;
    for (; i + 4 <= units; i += 4) {
        quint64 four;
        std::memcpy(&four, from + i, sizeof four);
        std::memcpy(m_blockNext + i, &four, sizeof four);
    }
    for (; i < units; ++i)
        m_blockNext[i] = from[i];
    m_entries.push_back({m_blockNext, quint32(units), folder});
    m_blockNext += units;
    m_blockFree -= units;
}

void ListEntries::removeAt(qsizetype row)
{
    // The name's units stay in their block until the list is emptied.
    m_entries.erase(m_entries.begin() + row);
}

void ListEntries::clear()
{
    std::deque<Entry>().swap(m_entries);
    m_folders.clear();
    m_folders.emplace_back();
    m_folderIndex.clear();
    m_lastFolder = 0;
    m_blocks.clear();
    m_blockFree = 0;
    m_blockNext = nullptr;
}

}  // namespace gal
