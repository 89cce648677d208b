#pragma once

#include "generation/copy_pipeline.h"
#include "platform/file_system.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cmath>
#include <functional>
#include <optional>

namespace gal {

class ListedFiles;
class Progress;

// Which entry of the list is copied when, and where. Each entry is renamed into the chosen
// case and copied into the next free place of the album folders, in list order; a copy that
// fails takes no place, and the next entry takes it. The copies of the entries coming next
// and the images of the folders they fill are read ahead on the copy pipeline's workers.
//
// While the page writer writes the page and, when the file fills its folder, the closing of
// the entry whose copy has just ended, the next entry is taken already where nothing those
// write can change what it finds: it does not lie in the album folder of the running copy,
// nor in a folder of the resource set. In the middle of a folder its rename and the window's
// events are even seen to while the running copy goes on.
class EntrySchedule {
public:
    struct Settings {
        QString output;  // the output folder, ending in "/"
        QStringList entries;  // the list, as it stood when the build began
        int first = 1;  // the list positions built, from 1
        int last = 0;
        bool upper = false;
        double maxFiles = 0;  // files per album folder
        // Paths of the resource set that the pages and the closings read: no entry in
        // their folders is taken ahead of its turn.
        QStringList resourcePaths;
        int workers = CopyPipeline::buildWorkers();
    };

    // An entry whose copy has been started, and the place it takes if the copy succeeds.
    struct Entry {
        int index = -1;  // among the entries that are not blank
        QString name;  // the entry's name after its rename
        int folder = 0;
        int position = 0;
        QString albumPath;  // its album folder's full path
        QString extension;  // of the copy
        QString copyInFolder;  // the copy's path from the output folder
        QString copy;
        std::optional<QByteArray> head;  // the copy's first bytes, where known
        FsError failure;  // the copy's outcome
    };

    // `goOn` handles the window's events; false once the program is ending, after which the
    // schedule starts nothing more. `progress` is told of each copy started.
    EntrySchedule(FileSystem &fs, ListedFiles &listed, Progress &progress, Settings settings,
                  std::function<bool()> goOn);

    // The entries that are not blank, and each one's name as listed.
    int count() const { return int(m_nonBlank.size()); }
    const QString &listed(int index) const { return m_settings.entries.at(m_nonBlank.at(index)); }

    // The entry whose copy ended next, with its outcome; the first call starts the first
    // copy. None once no entry is left, or when the program began to end (the copy under
    // way then leaves nothing behind). The copy of the entry after it is started before the
    // return where it may be taken ahead, else at the next call.
    std::optional<Entry> next();

    // A folder that has just taken its first file: its images, read ahead, are named on a
    // worker while its other files come, where folderImagesEarly() allows it.
    void folderBegun(const QString &albumPath);
    // The copy of a folder image (by its place in naming::folderImages()) at the folder's
    // closing, from the bytes read ahead where they are still those of `source`.
    FsError folderImage(int image, const QString &source, const QString &destination);
    // The folder's images are copied: from now on the next folders' images are read ahead.
    void folderClosed();
    // Drops whatever was read ahead for entries and folders that did not come.
    void cancel();

    // The album folder that the build made last; 0 when it made none.
    int madeFolder() const { return m_madeFolder; }
    // Whether nothing the build reads can be changed by a folder image named before the
    // folder's closing: every entry was found, and lies outside the album and resource folders.
    bool folderImagesEarly() const { return m_imagesEarly; }

private:
    struct Upcoming {
        int listPosition = 0;
        QString listed;
        QString wanted;  // the name with its file-name part in the chosen case
    };
    struct ListedFile {
        QString path;  // where the file of an entry is now
        PathKind kind = PathKind::Missing;
        FileId id;
    };
    // What starts the next copy at the next call of next().
    enum class Then { Nothing, Start, BeginRenamed };

    bool events();
    bool fillsFolder(int position) const { return position >= m_settings.maxFiles; }
    bool upcoming(Upcoming &next) const;
    bool startCopy(int folder, int position);
    bool startCopy(const Upcoming &next, const ListedFile &file, int folder, int position);
    QString renameNext(const Upcoming &next, const ListedFile &file);
    void albumInChosenCase(int folder, const QString &album);
    bool beginCopy(const QString &name, int folder, int position, const ListedFile &file);
    void stageAhead();
    QString likelyCopy(int index, const QString &listed) const;
    qint64 likelyPlace(int index) const;
    int likelyFolder(int index) const;
    // Files an album folder takes, for the likely places.
    int placesPerFolder() const { return qMax(1, int(std::ceil(m_settings.maxFiles))); }
    bool mayNameAhead(int index, const QString &listed);
    bool mayTakeAhead(const Upcoming &next, const QString &albumPath, ListedFile &file);
    bool imagesMayComeEarly();
    std::optional<FileId> folderId(const QString &folder);
    ListedFile findListed(const QString &listed, const QString &wanted);
    QString renameListed(const ListedFile &file, const QString &wanted);
    static qint64 imageKey(int closing, int image) { return -1 - (qint64(closing) * 8 + image); }

    FileSystem &m_fs;
    ListedFiles &m_listed;
    Progress &m_progress;
    const Settings m_settings;
    const std::function<bool()> m_goOn;

    QList<int> m_nonBlank;  // indexes of the entries that are not blank
    bool m_stopped = false;
    bool m_began = false;
    bool m_copying = false;  // a copy is under way
    Then m_then = Then::Nothing;
    int m_thenFolder = 0;  // the place it takes
    int m_thenPosition = 0;
    // The entry renamed while the copy before it ran, for BeginRenamed.
    QString m_renamed;
    ListedFile m_renamedFile;
    int m_madeFolder = 0;
    int m_nextPosition = 0;  // list position where the next entry is looked for
    int m_startedCount = 0;  // entries that are not blank, taken so far
    Entry m_started;  // the entry whose copy runs

    CopyPipeline m_copy;
    int m_stagedUpTo = 0;  // entries (among those not blank) read ahead so far
    int m_closings = 0;  // folders whose images were copied
    int m_imagesStagedFor = 1;  // the folder closings whose images are read ahead, up to
    QStringList m_imageSources;  // the folder images' sources, once a folder had them
    bool m_imagesEarly = false;
    // Small copies are named ahead of their turn (see CopyPipeline) into the album folders
    // the build makes, made ahead for them; those whose turn does not come are removed.
    bool m_aheadAllowed = false;
    QSet<int> m_madeAhead;
    QSet<int> m_notMadeAhead;  // there already, or refused
    // What the copies, the pages and the closings write to and read from, for mayTakeAhead.
    QList<FileId> m_resourceFolders;
    QHash<QString, FileId> m_folderIds;
    QSet<QString> m_entryFolders;  // the folders of the entries, case folded, once needed
};

}  // namespace gal
