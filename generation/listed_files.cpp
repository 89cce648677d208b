/*
 * Knows the files of the list by their identity in the file system, not by path, so that a write
 * onto one is refused under whatever name it comes. The constructor fills the set of ids; copy,
 * giveWay and the checks made for a write pass through guard before the site record may move
 * anything aside. Apart from that, m_madeMutex guards the folders the build made and the paths
 * written in them, from which knownAbsent answers without a look at the disk. A folder must be
 * registered before anything is written in it, as noteWritten drops paths of folders it does not
 * know.
 */
#include "generation/listed_files.h"

#include "platform/text_rules.h"

namespace gal {

QString renamedEntry(const QString &entry, bool upper)
{
    return folderPart(entry) + caseRenamed(fileNamePart(entry), upper);
}

ListedFiles::ListedFiles(FileSystem &fs, const QStringList &entries) : m_fs(fs)
{
    m_files.reserve(entries.size());
    FileId id;
    for (const QString &entry : entries) {
        if (trimBlanks(entry).isEmpty())
            continue;
        if (m_fs.kind(entry, &id) == PathKind::File) {
            m_files.insert(id);
            continue;
        }
        // Where the build looks for a file it no longer finds under the name listed.
        bool found = false;
        // No stop at the first hit: where the upper and the lower case names are two different
        // files, both ids must be in the set.
        for (const bool upper : {true, false}) {
            if (const QString renamed = renamedEntry(entry, upper);
                renamed != entry && m_fs.kind(renamed, &id) == PathKind::File) {
                m_files.insert(id);
                found = true;
            }
        }
        m_allFound = m_allFound && found;
    }
}

bool ListedFiles::holds(const QString &path) const
{
    FileId id;
    return !m_files.isEmpty() && m_fs.kind(path, &id) == PathKind::File && m_files.contains(id);
}

FsError ListedFiles::guard(const QString &destination) const
{
    // Said in so many words: a user who built into the scanned folder and scanned it again
    // sees why the copies are refused.
    if (holds(destination))
        return {err::FileExists, QStringLiteral("La destinazione e' un file dell'elenco")};
    return {};
}

FsError ListedFiles::copy(FileSystem &fs, const QString &source, const QString &destination,
                          const std::atomic<bool> *stop) const
{
    if (FsError e = guard(destination))
        return e;
    return fs.copyFile(source, destination, stop, giveWayToCopyOf(source));
}

FsError ListedFiles::giveWay(const QString &path, const SiteRecord::OwnBytes &own) const
{
    if (FsError e = guard(path))
        return e;
    return m_record ? m_record->makeWay(path, own) : FsError{};
}

ExistingCheck ListedFiles::giveWayToCopyOf(const QString &source) const
{
    // The check holds a pointer to this object and its own copy of the source path, so it must not
    // outlive the ListedFiles.
    return [this, source](const QString &path) { return giveWay(path, SiteRecord::sameAsFile(source)); };
}

ExistingCheck ListedFiles::giveWayTo(const QByteArray &bytes) const
{
    return [this, bytes](const QString &path) { return giveWay(path, SiteRecord::sameAs(bytes)); };
}

namespace {

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

}  // namespace

void ListedFiles::madeFolder(const QString &folder)
{
    std::lock_guard lock(m_madeMutex);
    // Matched as text against the part before a path's last slash: "a/b" covers "a/b/c.jpg", while
    // "a/b/" would never match.
    m_madeFolders.insert(folder);
}

void ListedFiles::noteWritten(const QString &path) const
{
    const QString folder = folderOf(path);
    std::lock_guard lock(m_madeMutex);
    if (!m_madeFolders.isEmpty() && m_madeFolders.contains(folder))
        m_writtenInMade.insert(path);
}

bool ListedFiles::knownAbsent(const QString &path) const
{
    const QString folder = folderOf(path);
    std::lock_guard lock(m_madeMutex);
    return !m_madeFolders.isEmpty() && m_madeFolders.contains(folder) && !m_writtenInMade.contains(path);
}

}  // namespace gal
