#include "generation/entry_schedule.h"
#include "generation/album_naming.h"
#include "generation/listed_files.h"
#include "platform/progress.h"
#include "platform/text_rules.h"

#include <cmath>
#include <utility>

namespace gal {

EntrySchedule::EntrySchedule(FileSystem &fs, ListedFiles &listed, Progress &progress, Settings settings,
                             std::function<bool()> goOn)
    : m_fs(fs), m_listed(listed), m_progress(progress), m_settings(std::move(settings)), m_goOn(std::move(goOn)),
      m_copy(fs, listed, m_settings.output, m_settings.workers)
{
    const int last = qMin(m_settings.last, int(m_settings.entries.size()));
    for (int p = qMax(m_settings.first, 1); p <= last; ++p)
        if (!trimBlanks(m_settings.entries.at(p - 1)).isEmpty())
            m_nonBlank.append(p - 1);
    m_nextPosition = m_settings.first;
    // A folder of the resource set that is not there yet can only be made by the build as
    // its first album folder, whose templates are all read while that folder is written.
    for (const QString &path : m_settings.resourcePaths)
        if (const std::optional<FileId> id = folderId(folderPart(path)))
            m_resourceFolders.append(*id);
    m_imagesEarly = imagesMayComeEarly();
    m_aheadAllowed = m_imagesEarly && m_fs.placesAhead();
}

bool EntrySchedule::events()
{
    if (!m_goOn())
        m_stopped = true;
    return !m_stopped;
}

std::optional<EntrySchedule::Entry> EntrySchedule::next()
{
    const Then then = std::exchange(m_then, Then::Nothing);
    if (!m_began) {
        m_began = true;
        m_copying = startCopy(1, 1);
    } else if (then == Then::Start) {
        m_copying = startCopy(m_thenFolder, m_thenPosition);
    } else if (then == Then::BeginRenamed) {
        m_copying = beginCopy(m_renamed, m_thenFolder, m_thenPosition, m_renamedFile);
    }
    if (!std::exchange(m_copying, false))
        return std::nullopt;

    // The next file is taken ahead of its turn where nothing that the running copy and the
    // current file's page and closing write can change what it finds. Its copy then starts
    // as soon as the running one has succeeded, and runs while the page and the closing are
    // written. In the middle of a folder, where its place needs no folder made whatever
    // becomes of the running copy, its rename and the events are seen to while that copy
    // still runs.
    Upcoming next;
    ListedFile file;
    const bool ahead = upcoming(next) && mayTakeAhead(next, m_started.albumPath, file);
    const bool early = ahead && m_started.position > 1 && !fillsFolder(m_started.position);
    QString renamed;
    if (early && events())
        renamed = renameNext(next, file);
    // A long copy is waited for with the window's events handled meanwhile; one that is
    // cancelled because the program is ending has left nothing behind.
    const FsError failure = m_copy.result([this] { return events(); });
    if (failure.number == err::Interrupted)
        return std::nullopt;
    Entry done = m_started;
    done.head = m_copy.head();
    done.failure = failure;
    if (failure) {
        // The next file takes the place.
        m_thenFolder = done.folder;
        m_thenPosition = done.position;
        if (early) {
            m_then = Then::BeginRenamed;
            m_renamed = renamed;
            m_renamedFile = file;
        } else {
            m_then = Then::Start;
        }
        return done;
    }
    if (!m_copy.recorded())
        m_listed.wrote(done.copy);
    const bool fills = fillsFolder(done.position);
    const int folder = fills ? done.folder + 1 : done.folder;
    const int position = fills ? 1 : done.position + 1;
    if (early) {
        m_copying = beginCopy(renamed, folder, position, file);
    } else if (ahead) {
        m_copying = startCopy(next, file, folder, position);
    } else {
        m_thenFolder = folder;
        m_thenPosition = position;
        m_then = Then::Start;
    }
    return done;
}

// The next entry that is not blank, from m_nextPosition on.
bool EntrySchedule::upcoming(Upcoming &next) const
{
    for (int p = m_nextPosition; p <= m_settings.last; ++p) {
        const QString listed = m_settings.entries.value(p - 1);
        const QString wanted = renamedEntry(listed, m_settings.upper);
        if (!trimBlanks(wanted).isEmpty()) {
            next = {p, listed, wanted};
            return true;
        }
    }
    return false;
}

// Takes the next entry: its rename, its album folder when it is the folder's first, the
// events, and the start of its copy into its place. False at the end of the list and
// when the program is ending.
bool EntrySchedule::startCopy(int folder, int position)
{
    Upcoming next;
    return upcoming(next) && startCopy(next, findListed(next.listed, next.wanted), folder, position);
}

bool EntrySchedule::startCopy(const Upcoming &next, const ListedFile &file, int folder, int position)
{
    // The events first: a file is not renamed for a build that ends before it is copied.
    if (!events())
        return false;
    const QString name = renameNext(next, file);
    // Made once, for the folder's first file; it may be there already. A listed file of
    // that name (a link to one) is left alone, and the folder's copies fail.
    if (position == 1) {
        const QString album = m_settings.output + naming::albumFolder(folder, m_settings.upper);
        if (m_madeAhead.contains(folder)) {
            m_madeFolder = folder;
        } else if (!m_listed.holds(album)) {
            if (!m_fs.makeDir(album)) {
                m_madeFolder = folder;
                m_listed.madeFolder(album);
            } else
                albumInChosenCase(folder, album);
        }
    }
    return beginCopy(name, folder, position, file);
}

// On a file system without letter case (a camera card, a stick), the folder that an
// earlier build made in the other case is the folder asked for: it takes the chosen case,
// as the pages' links name it. Not where a listed file lies in it, whose name would change.
void EntrySchedule::albumInChosenCase(int folder, const QString &album)
{
    const QString other = m_settings.output + naming::albumFolder(folder, !m_settings.upper);
    if (m_entryFolders.isEmpty()) {
        for (const QString &entry : std::as_const(m_settings.entries))
            m_entryFolders.insert(folderPart(m_fs.absolute(entry)).toCaseFolded());
        m_entryFolders.insert(QString());  // filled
    }
    const QString folded = (m_fs.absolute(album) + u'/').toCaseFolded();
    for (const QString &holding : std::as_const(m_entryFolders))
        if (!holding.isEmpty() && holding.startsWith(folded))
            return;
    m_fs.rename(other, album);
}

QString EntrySchedule::renameNext(const Upcoming &next, const ListedFile &file)
{
    m_nextPosition = next.listPosition + 1;
    return renameListed(file, next.wanted);
}

// Starts the copy of a file taken into a place, unless the program is ending.
bool EntrySchedule::beginCopy(const QString &name, int folder, int position, const ListedFile &file)
{
    if (m_stopped)
        return false;
    const bool up = m_settings.upper;
    const QString album = naming::albumFolder(folder, up);
    m_started.index = m_startedCount++;
    m_started.name = name;
    m_started.folder = folder;
    m_started.position = position;
    m_started.albumPath = m_settings.output + album;
    m_started.extension = naming::copyExtension(name, up);
    m_started.copyInFolder = album + u'/' + naming::copyName(position, m_started.extension, up);
    m_started.copy = m_settings.output + m_started.copyInFolder;
    m_progress.buildCopying(album);
    stageAhead();
    // Its bytes read ahead are its own if they came from the file found for it now.
    m_copy.start(m_started.index, name, file.kind == PathKind::File ? file.id : FileId{}, m_started.copy);
    return true;
}

// The copies of the entries coming next, and the images of the folders they fill, read
// ahead of their turn.
void EntrySchedule::stageAhead()
{
    const bool up = m_settings.upper;
    const int last = qMin(int(m_nonBlank.size()), m_started.index + 1 + CopyPipeline::depth);
    const int perFolder = qMax(1, int(m_settings.maxFiles));
    for (; m_stagedUpTo < last; ++m_stagedUpTo) {
        // Under the names where the file is looked for at its turn.
        const QString &entry = listed(m_stagedUpTo);
        QStringList names{entry};
        for (const bool inCase : {up, !up})
            if (const QString renamed = renamedEntry(entry, inCase); !names.contains(renamed))
                names.append(renamed);
        m_copy.stage(m_stagedUpTo, names, likelyCopy(m_stagedUpTo, entry), mayNameAhead(m_stagedUpTo, entry));
        // The sources of the folders' images are known once the first folder had them.
        for (; m_closings > 0 && m_imagesStagedFor <= (m_stagedUpTo + 1) / perFolder; ++m_imagesStagedFor) {
            const QStringList &images = naming::folderImages();
            const QString album = m_settings.output + naming::albumFolder(m_imagesStagedFor + 1, up) + u'/';
            for (int i = 0; i < images.size(); ++i)
                m_copy.stage(imageKey(m_imagesStagedFor, i), {m_imageSources.value(i)},
                             album + inCase(images.at(i), up));
        }
    }
}

// Where the copy of an entry (by its index among those not blank) lands when every copy
// from the one started last on succeeds.
QString EntrySchedule::likelyCopy(int index, const QString &listed) const
{
    const bool up = m_settings.upper;
    const int folder = likelyFolder(index);
    if (folder > naming::maxFolder)
        return QString();
    return m_settings.output + naming::albumFolder(folder, up) + u'/'
        + naming::copyName(int(likelyPlace(index) % placesPerFolder()) + 1, naming::copyExtension(listed, up), up);
}

// The place among all places of the album folders, from 0.
qint64 EntrySchedule::likelyPlace(int index) const
{
    return qint64(m_started.folder - 1) * placesPerFolder() + m_started.position - 1 + index - m_started.index;
}

int EntrySchedule::likelyFolder(int index) const
{
    return int(qMin<qint64>(likelyPlace(index) / placesPerFolder() + 1, naming::maxFolder + 1));
}

// Whether the copy of an entry may be named at its likely place before its turn: where
// every entry lies outside the album folders and the resource set, and its place is in a
// folder this build makes (one a later file takes is made now). A copy that would be named
// as a picture page is not: the page writer writes those names.
bool EntrySchedule::mayNameAhead(int index, const QString &listed)
{
    if (!m_aheadAllowed || naming::copyExtension(listed, false) == QStringLiteral("htm"))
        return false;
    const int folder = likelyFolder(index);
    if (folder > naming::maxFolder || folder < m_started.folder || m_notMadeAhead.contains(folder))
        return false;
    if (folder == m_started.folder || m_madeAhead.contains(folder))
        return true;
    const QString album = m_settings.output + naming::albumFolder(folder, m_settings.upper);
    if (m_fs.kind(album) == PathKind::Missing && !m_listed.holds(album) && !m_fs.makeDir(album)) {
        m_madeAhead.insert(folder);
        m_listed.madeFolder(album);
        return true;
    }
    m_notMadeAhead.insert(folder);
    return false;
}

// Whether the next file can be taken before the running copy ends and the current file's
// page and its folder's closing are written, with the outcome it has after them: not
// when it lies in the album folder of the running copy, whose copy, pages, images and
// menu could take the names its rename looks for, nor in a folder of the resource set,
// which the pages and the closing read from. (The site's own names are taken to be
// distinct files; the page is written as a new file, which no entry names.) The file is
// found as startCopy needs it.
bool EntrySchedule::mayTakeAhead(const Upcoming &next, const QString &albumPath, ListedFile &file)
{
    const std::optional<FileId> album = folderId(albumPath);
    if (!album)
        return false;
    // A folder that is not there cannot come from the page or the closing.
    if (const std::optional<FileId> folder = folderId(folderPart(next.listed))) {
        if (*folder == *album)
            return false;
        if (m_resourceFolders.contains(*folder))
            return false;
    }
    file = findListed(next.listed, next.wanted);
    return true;
}

bool EntrySchedule::imagesMayComeEarly()
{
    if (!m_listed.allFound())
        return false;
    QSet<FileId> albums;
    const int perFolder = qMax(1, int(m_settings.maxFiles));
    const int folders = qMin(int((m_nonBlank.size() + perFolder - 1) / perFolder), naming::maxFolder);
    for (int n = 1; n <= folders; ++n) {
        FileId id;
        if (m_fs.kind(m_settings.output + naming::albumFolder(n, m_settings.upper), &id) == PathKind::Folder)
            albums.insert(id);
    }
    QString lastFolder;
    for (const int index : std::as_const(m_nonBlank)) {
        const QString folder = folderPart(m_settings.entries.at(index));
        if (folder == lastFolder)
            continue;
        lastFolder = folder;
        const std::optional<FileId> id = folderId(folder);
        if (!id || albums.contains(*id) || m_resourceFolders.contains(*id))
            return false;
    }
    return true;
}

// The identity of a folder; none when it is not there. Folders found are kept, as no
// build removes or renames one.
std::optional<FileId> EntrySchedule::folderId(const QString &folder)
{
    const QString path = folder.isEmpty() ? QStringLiteral(".") : folder;
    if (auto found = m_folderIds.constFind(path); found != m_folderIds.constEnd())
        return *found;
    FileId id;
    if (m_fs.kind(path, &id) != PathKind::Folder)
        return std::nullopt;
    m_folderIds.insert(path, id);
    return id;
}

// The file of an entry is found under the name listed or, when an earlier build in
// either case renamed it already, under the name that build gave it.
EntrySchedule::ListedFile EntrySchedule::findListed(const QString &listed, const QString &wanted)
{
    FileId id;
    const PathKind kind = m_fs.kind(listed, &id);
    if (kind != PathKind::Missing)
        return {listed, kind, id};
    for (const QString &renamed : {wanted, renamedEntry(listed, !m_settings.upper)})
        if (m_fs.kind(renamed, &id) == PathKind::File)
            return {renamed, PathKind::File, id};
    return {listed, PathKind::Missing, {}};
}

// The name the file has after its rename into the chosen case. The new name comes from
// the name the file has now, which an earlier build may have given it: a name whose case
// cannot change character for character stays as it is. The file keeps its name, too,
// where the new name belongs to another file.
QString EntrySchedule::renameListed(const ListedFile &file, const QString &wanted)
{
    if (file.kind == PathKind::Folder)
        return wanted;
    const QString target = file.kind == PathKind::File ? renamedEntry(file.path, m_settings.upper) : wanted;
    if (file.path != target && m_fs.rename(file.path, target))
        return file.path;
    return target;
}

void EntrySchedule::folderBegun(const QString &albumPath)
{
    if (!m_imagesEarly || m_closings == 0)
        return;
    const QStringList &images = naming::folderImages();
    for (int i = 0; i < images.size(); ++i)
        m_copy.startNow(imageKey(m_closings, i), m_imageSources.value(i),
                        albumPath + u'/' + inCase(images.at(i), m_settings.upper));
}

FsError EntrySchedule::folderImage(int image, const QString &source, const QString &destination)
{
    if (m_imageSources.size() <= image)
        m_imageSources.resize(image + 1);
    m_imageSources[image] = source;
    return m_copy.copyNow(imageKey(m_closings, image), source, destination);
}

void EntrySchedule::folderClosed() { ++m_closings; }

void EntrySchedule::cancel()
{
    m_copy.cancel();
    // A folder made ahead for files whose turn did not come goes again, empty now.
    for (const int folder : std::as_const(m_madeAhead))
        if (folder > m_started.folder)
            m_fs.removeEmptyDir(m_settings.output + naming::albumFolder(folder, m_settings.upper));
}

}  // namespace gal
