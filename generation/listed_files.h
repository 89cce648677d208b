#pragma once

#include "file_system.h"

#include <QSet>
#include <QStringList>

namespace gal {

// A list entry with its file name as a build renames it in a case (caseRenamed).
QString renamedEntry(const QString &entry, bool upper);

// The files of the list, which a build reads and so must never replace: a copy or a page
// whose destination is one of them (the same file under any name: a hard link, a
// symbolic link, another case of the name) is refused as "file already exists", as the
// file system itself refuses a copy onto its own source, with a description that says
// the destination is a file of the list. A file is known by what it is, wherever the
// build's own lookup finds it: under the name listed or, when that is gone, under the
// name an earlier build in either case gave it.
class ListedFiles {
public:
    ListedFiles(FileSystem &fs, const QStringList &entries);

    bool holds(const QString &path) const;
    bool holdsFile(const FileId &id) const { return m_files.contains(id); }
    // Whether every entry that is not blank was found as a file.
    bool allFound() const { return m_allFound; }
    // The error to report for a destination that is a listed file; no error otherwise.
    FsError guard(const QString &destination) const;
    // The copy, unless its destination is a listed file (`stop` as FileSystem::copyFile).
    FsError copy(FileSystem &fs, const QString &source, const QString &destination,
                 const std::atomic<bool> *stop = nullptr) const;

private:
    FileSystem &m_fs;
    QSet<FileId> m_files;
    bool m_allFound = true;
};

}  // namespace gal
