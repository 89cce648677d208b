#pragma once

#include "platform/file_system.h"
#include "platform/short_lock.h"
#include "platform/site_record.h"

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

    // The file system the build writes through.
    FileSystem &fileSystem() const { return m_fs; }
    bool holds(const QString &path) const;
    bool holdsFile(const FileId &id) const { return m_files.contains(id); }
    // Whether every entry that is not blank was found as a file.
    bool allFound() const { return m_allFound; }
    // The error to report for a destination that is a listed file; no error otherwise.
    FsError guard(const QString &destination) const;
    // The copy, unless its destination is a listed file (`stop` as FileSystem::copyFile);
    // a file of the user's at the destination is kept aside first (giveWay).
    FsError copy(FileSystem &fs, const QString &source, const QString &destination,
                 const std::atomic<bool> *stop = nullptr) const;

    // The record of the site the build writes, which the checks below consult; none: the
    // files found at the site's names give way as they are.
    void useRecord(SiteRecord *record) { m_record = record; }
    SiteRecord *record() const { return m_record; }
    // The check of a write of the build onto a name that is taken: a listed file refuses
    // it (guard); any other file that is not the program's keeps its bytes under a name of
    // its own first (SiteRecord::makeWay). `own` tells the program's bytes.
    FsError giveWay(const QString &path, const SiteRecord::OwnBytes &own) const;
    // The check as an ExistingCheck, for a copy of `source` and for a file of `bytes`.
    ExistingCheck giveWayToCopyOf(const QString &source) const;
    ExistingCheck giveWayTo(const QByteArray &bytes) const;
    // A file the build wrote, for the record.
    void wrote(const QString &path, bool webImage = false) const
    {
        if (m_record)
            m_record->wrote(path, webImage);
        noteWritten(path);
    }

    // A file the build wrote and then moved away or removed, before its turn came.
    void forget(const QString &path) const
    {
        if (m_record)
            m_record->forget(path);
    }

    // An album folder that this build made: nothing is in it but what the build wrote
    // there, so whether a name in it holds the file it is to get (see up_to_date.h) needs
    // no look at the disk. Only that question: every write still meets whatever it finds.
    void madeFolder(const QString &folder);
    // Whether path lies in a folder that this build made and the build wrote nothing there.
    bool knownAbsent(const QString &path) const;

private:
    void noteWritten(const QString &path) const;

    FileSystem &m_fs;
    mutable ShortLock m_madeMutex;
    QSet<QString> m_madeFolders;
    mutable QSet<QString> m_writtenInMade;
    SiteRecord *m_record = nullptr;
    QSet<FileId> m_files;
    bool m_allFound = true;
};

}  // namespace gal
