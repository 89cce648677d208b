#pragma once

#include <QHash>
#include <QString>

#include <deque>
#include <memory>
#include <vector>

namespace gal {

// The texts of the file list, kept compactly for lists of millions of entries: the
// folder part of an entry (up to and including its last "/") is stored once for every
// entry in that folder, and the rest of each entry is packed into large blocks. Any
// text, however odd, comes back unit for unit as it was appended.
class ListEntries {
public:
    ListEntries();
    ~ListEntries();

    qsizetype size() const { return qsizetype(m_entries.size()); }
    QString at(qsizetype row) const;
    // The number of UTF-16 units of an entry.
    qsizetype length(qsizetype row) const;

    void append(QStringView text);
    // Appends folder + name: the quick way for the entries of one folder, whose folder
    // text is shared instead of compared.
    void append(const QString &folder, QStringView name);
    void removeAt(qsizetype row);
    void clear();

private:
    struct Entry {
        const char16_t *name;
        quint32 nameLength;
        quint32 folder;
    };
    quint32 folderIndex(const QString &folder);
    void push(quint32 folder, QStringView name);

    std::deque<Entry> m_entries;
    std::vector<QString> m_folders;  // m_folders[0] is the empty folder part
    QHash<QString, quint32> m_folderIndex;
    quint32 m_lastFolder = 0;
    std::vector<std::unique_ptr<char16_t[]>> m_blocks;
    char16_t *m_blockNext = nullptr;
    qsizetype m_blockFree = 0;  // units left in the last block
};

}  // namespace gal
