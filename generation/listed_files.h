#pragma once

#include "file_system.h"

#include <QSet>
#include <QStringList>

namespace gal {

// The files of the list, which a build reads and so must never replace: a copy or a page
// whose destination is one of them (by its resolved path) is refused as "file already
// exists", as the file system itself refuses a copy onto its own source.
class ListedFiles {
public:
    explicit ListedFiles(const QStringList &entries);

    // A listed file now also goes by this name (after its rename).
    void add(const QString &path);
    bool holds(const QString &path) const;

    // The copy, unless its destination is a listed file.
    FsError copy(FileSystem &fs, const QString &src, const QString &dst) const;
    // The error to report for a destination that is a listed file; no error otherwise.
    FsError guard(const QString &dst) const;

private:
    QSet<QString> m_resolved;
};

}  // namespace gal
