// The entry schedule: each entry renamed and copied into the next free place in list order,
// the next entry taken ahead of its turn only where the page writer's work cannot change
// what it finds, the folders' images read ahead, and a stop or a cancel leaving nothing.
#include "generation/album_naming.h"
#include "generation/entry_schedule.h"
#include "generation/listed_files.h"
#include "platform/text_rules.h"
#include "tests/fakes/fakes.h"
#include "tests/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace gal::test {
namespace {

// A file system whose reading ahead of one source waits until the test opens the gate (or
// the schedule tells the reading to stop), and which notes the renames and the sources read
// ahead, under a lock of its own, as the workers read ahead while the test looks.
class ScheduleFileSystem : public FaultyFileSystem {
public:
    std::unique_ptr<StagedCopy> stageCopy(const QString &src, const QString &folder, qint64 largest,
                                          const std::atomic<bool> *stop, FsError *error) override
    {
        {
            std::unique_lock lock(m_mutex);
            m_staged.append(src);
            m_changed.notify_all();
            if (m_gated.contains(src)) {
                m_in = true;
                m_changed.notify_all();
                while (!m_open && !(stop && *stop))
                    m_changed.wait_for(lock, std::chrono::milliseconds(1));
                m_left = true;
            }
        }
        return FaultyFileSystem::stageCopy(src, folder, largest, stop, error);
    }
    FsError rename(const QString &from, const QString &to) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_renames.append(from + u' ' + to);
        }
        return FaultyFileSystem::rename(from, to);
    }
    // The entry's file under its name listed and under its new name, read ahead once renamed.
    void gate(const QString &entry, bool upper)
    {
        std::lock_guard lock(m_mutex);
        m_gated = {entry, renamedEntry(entry, upper)};
        m_open = false;
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void waitUntilIn()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_in; });
    }
    bool gateOpen()
    {
        std::lock_guard lock(m_mutex);
        return m_open;
    }
    bool left()
    {
        std::lock_guard lock(m_mutex);
        return m_left;
    }
    QStringList staged()
    {
        std::lock_guard lock(m_mutex);
        return m_staged;
    }
    QStringList renames()
    {
        std::lock_guard lock(m_mutex);
        return m_renames;
    }
    // Waits until `source` was read ahead `times` times; false after ten seconds.
    bool waitUntilStaged(const QString &source, int times)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_staged.count(source) >= times; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QStringList m_gated;
    bool m_open = true, m_in = false, m_left = false;
    QStringList m_staged, m_renames;
};

// A photos folder, a resource folder with the folders' images, an output folder, and the
// schedule over the entries; `writePages` does the page writer's part for each file placed:
// a folder's images at its start and at its closing.
struct Schedule {
    QTemporaryDir dir;
    ScheduleFileSystem fs;
    FakeProgress progress;
    QStringList entries;
    double maxFiles = 4;
    bool upper = false;
    QStringList resourcePaths;
    std::function<bool()> goOn = [] { return true; };
    std::unique_ptr<ListedFiles> listed;
    std::unique_ptr<EntrySchedule> schedule;

    Schedule()
    {
        QDir().mkpath(path("sito"));
        for (const QString &image : naming::folderImages())
            writeFile(path("risorse/") + image, "image " + image.toUtf8());
        resourcePaths = {path("risorse/MENU.HTM")};
    }
    ~Schedule()
    {
        // Whatever the test left, the reading ahead ends before the files go.
        if (schedule)
            schedule->cancel();
    }
    QString path(const QString &relative) const { return dir.path() + u'/' + relative; }
    QString relative(const QString &full) const { return full.mid(dir.path().size() + 1); }
    // Entries with their files, as "foto/A.JPG"; a name with "-" has no file.
    void add(const QStringList &names)
    {
        for (const QString &name : names) {
            if (trimBlanks(name).isEmpty()) {
                entries.append(name);
                continue;
            }
            entries.append(path(name));
            if (!name.contains(u'-'))
                writeFile(path(name), "bytes of " + name.toUtf8());
        }
    }
    void make()
    {
        listed = std::make_unique<ListedFiles>(fs, entries);
        EntrySchedule::Settings settings;
        settings.output = path("sito/");
        settings.entries = entries;
        settings.first = 1;
        settings.last = int(entries.size());
        settings.upper = upper;
        settings.maxFiles = maxFiles;
        settings.resourcePaths = resourcePaths;
        settings.workers = 2;
        schedule = std::make_unique<EntrySchedule>(fs, *listed, progress, settings, [this] { return goOn(); });
    }
    void writePages(const EntrySchedule::Entry &e)
    {
        if (e.failure)
            return;
        if (e.position == 1)
            schedule->folderBegun(e.albumPath);
        if (e.position >= maxFiles) {
            const QStringList &images = naming::folderImages();
            for (int i = 0; i < images.size(); ++i)
                EXPECT_FALSE(schedule->folderImage(i, path("risorse/") + images.at(i),
                                                   e.albumPath + u'/' + inCase(images.at(i), upper)))
                    << images.at(i);
            schedule->folderClosed();
        }
    }
    QList<EntrySchedule::Entry> runAll()
    {
        QList<EntrySchedule::Entry> out;
        while (const std::optional<EntrySchedule::Entry> e = schedule->next()) {
            out.append(*e);
            writePages(*e);
        }
        schedule->cancel();
        return out;
    }
    // "1/2" for a copy into the second place of the first folder, "1/2x" where it failed.
    static QString places(const QList<EntrySchedule::Entry> &done)
    {
        QStringList out;
        for (const EntrySchedule::Entry &e : done)
            out.append(QStringLiteral("%1/%2%3")
                           .arg(e.folder)
                           .arg(e.position)
                           .arg(e.failure ? QStringLiteral("x") : QString()));
        return out.join(u' ');
    }
};

// When an entry is taken, against the copy before it: while that copy still runs, once it
// has ended (before the page writer writes the page and the closing of the file before),
// or at its turn, after them.
enum class Taken { WhileTheCopyBeforeRuns, OnceTheCopyBeforeEnded, AtItsTurn };

const char *takenName(Taken t)
{
    switch (t) {
    case Taken::WhileTheCopyBeforeRuns: return "while the copy before it runs";
    case Taken::OnceTheCopyBeforeEnded: return "once the copy before it ended";
    case Taken::AtItsTurn: return "at its turn";
    }
    return "";
}

TEST(EntrySchedule, TheNextEntryIsTakenAheadWhereNothingThePageWriterWritesCanChangeIt)
{
    struct Row {
        const char *name;
        double maxFiles;
        QStringList files;
        int entry;  // the entry whose rename is watched, while the copy of the one before it waits
        Taken expected;
        QString makeDirFails;
    };
    const QList<Row> rows = {
        {"in the middle of an album folder",
         4,
         {"foto/A.JPG", "foto/B.JPG", "foto/C.JPG"},
         2,
         Taken::WhileTheCopyBeforeRuns,
         {}},
        {"in a folder that is not there, in the middle of an album folder",
         4,
         {"foto/A.JPG", "foto/B.JPG", "altrove-/C.JPG"},
         2,
         Taken::WhileTheCopyBeforeRuns,
         {}},
        {"after the first file of an album folder, whose folder is made at its start",
         4,
         {"foto/A.JPG", "foto/B.JPG"},
         1,
         Taken::OnceTheCopyBeforeEnded,
         {}},
        {"after the file that fills its folder: the next one starts the next folder",
         2,
         {"foto/A.JPG", "foto/B.JPG", "foto/C.JPG"},
         2,
         Taken::OnceTheCopyBeforeEnded,
         {}},
        {"in the album folder of the running copy",
         4,
         {"sito/dir_0001/A.JPG", "sito/dir_0001/B.JPG", "sito/dir_0001/C.JPG"},
         2,
         Taken::AtItsTurn,
         {}},
        {"in a folder of the resource set",
         4,
         {"risorse/A.JPG", "risorse/B.JPG", "risorse/C.JPG"},
         2,
         Taken::AtItsTurn,
         {}},
        {"while the running copy's album folder could not be made",
         4,
         {"foto/A.JPG", "foto/B.JPG"},
         1,
         Taken::AtItsTurn,
         "sito/dir_0001"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Schedule s;
        s.maxFiles = row.maxFiles;
        s.add(row.files);
        if (!row.makeDirFails.isEmpty())
            s.fs.fail(FaultyFileSystem::MakeDir, s.path(row.makeDirFails), err::PathFileAccess);
        const QString watched = s.entries.at(row.entry);
        const QString renamed = renamedEntry(watched, s.upper);
        ASSERT_NE(watched, renamed);
        s.fs.gate(s.entries.at(row.entry - 1), s.upper);
        // The copy before it waits for the gate: the events it handles meanwhile (once it
        // started, and before the watched entry did) look whether the watched entry was
        // renamed already, and open the gate at the third slice.
        bool renamedWhileRunning = false;
        int slices = 0;
        s.goOn = [&] {
            const qsizetype started = s.progress.reports.filter(QStringLiteral("buildCopying ")).size();
            if (started == row.entry && !s.fs.gateOpen()) {
                renamedWhileRunning |= s.fs.renames().contains(watched + u' ' + renamed);
                if (renamedWhileRunning || ++slices >= 3)
                    s.fs.open();
            } else if (started > row.entry) {
                s.fs.open();
            }
            return true;
        };
        s.make();
        bool renamedBeforeTheReturn = false;
        int done = 0;
        while (const std::optional<EntrySchedule::Entry> e = s.schedule->next()) {
            if (e->index == row.entry - 1)
                renamedBeforeTheReturn = s.fs.renames().contains(watched + u' ' + renamed);
            s.writePages(*e);
            ++done;
        }
        s.schedule->cancel();
        const Taken taken = renamedWhileRunning ? Taken::WhileTheCopyBeforeRuns
            : renamedBeforeTheReturn            ? Taken::OnceTheCopyBeforeEnded
                                                : Taken::AtItsTurn;
        EXPECT_STREQ(takenName(taken), takenName(row.expected));
        // Whenever it was taken, every entry came, and the watched one was renamed once.
        EXPECT_GE(done, int(row.files.size()));
        EXPECT_EQ(s.fs.renames().filter(watched + u' ').size(), 1);
    }
}

// A failed copy takes no place: the next file takes it, also where that file was renamed
// while the failed copy ran, and where the failed copy would have filled its folder or
// started one. Blank entries take none.
TEST(EntrySchedule, EachCopyTakesTheNextFreePlace)
{
    struct Row {
        const char *name;
        double maxFiles;
        int files;
        QList<int> failing;  // the entries whose copies fail
        QString expected;
    };
    const QList<Row> rows = {
        {"no failure", 2, 5, {}, "1/1 1/2 2/1 2/2 3/1"},
        {"the first copy", 2, 3, {0}, "1/1x 1/1 1/2"},
        {"in the middle of a folder, the next file renamed while it ran", 4, 6, {1}, "1/1 1/2x 1/2 1/3 1/4 2/1"},
        {"the copy that would have filled its folder", 3, 6, {2}, "1/1 1/2 1/3x 1/3 2/1 2/2"},
        {"the first copy of the second folder", 2, 5, {2}, "1/1 1/2 2/1x 2/1 2/2"},
        {"two in a row", 2, 5, {1, 2}, "1/1 1/2x 1/2x 1/2 2/1"},
        {"the last copy", 2, 3, {2}, "1/1 1/2 2/1x"},
        {"a fraction of a file per folder: the folder fills at the next whole place", 2.5, 4, {}, "1/1 1/2 1/3 2/1"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Schedule s;
        s.maxFiles = row.maxFiles;
        for (int i = 0; i < row.files; ++i)
            s.add({QStringLiteral("foto/F%1.JPG").arg(i)});
        for (const int i : row.failing)
            s.fs.fail(FaultyFileSystem::Copy, FaultyFileSystem::Source, s.path(QStringLiteral("foto/f%1.jpg").arg(i)),
                      err::DiskFull, 1);
        s.make();
        const QList<EntrySchedule::Entry> done = s.runAll();
        EXPECT_EQ(Schedule::places(done), row.expected);
        for (const EntrySchedule::Entry &e : done) {
            EXPECT_EQ(e.name, s.path(QStringLiteral("foto/f%1.jpg").arg(e.index))) << e.index;
            EXPECT_EQ(e.copy,
                      s.path("sito/") + naming::albumFolder(e.folder, false) + u'/'
                          + naming::copyName(e.position, QStringLiteral("jpg"), false));
        }
        // The copies of the files that came are their own bytes, in places that a failed
        // copy left to them too.
        for (const EntrySchedule::Entry &e : done) {
            if (!e.failure) {
                EXPECT_EQ(readFile(e.copy), "bytes of " + QStringLiteral("foto/F%1.JPG").arg(e.index).toUtf8());
            }
        }
        EXPECT_EQ(s.schedule->madeFolder(), done.isEmpty() ? 0 : done.last().folder);
    }
}

TEST(EntrySchedule, BlankEntriesTakeNoPlaceAndNothingComesAfterTheList)
{
    Schedule s;
    s.maxFiles = 2;
    s.add({"", "foto/A.JPG", "  ", "foto/B.JPG", "foto/C.JPG", ""});
    s.make();
    EXPECT_EQ(s.schedule->count(), 3);
    EXPECT_EQ(s.schedule->listed(1), s.path("foto/B.JPG"));
    const QList<EntrySchedule::Entry> done = s.runAll();
    EXPECT_EQ(Schedule::places(done), "1/1 1/2 2/1");
    EXPECT_FALSE(s.schedule->next());
}

// The file of an entry is found where an earlier build in either case renamed it, and
// takes the chosen case unless that name is another file's.
TEST(EntrySchedule, EntriesAreFoundAndRenamedIntoTheChosenCase)
{
    struct Row {
        const char *name;
        bool upper;
        QString listed;  // the entry
        QString onDisk;  // the file there, none: the entry's
        QString other;  // another file there, none: no other
        QString expectedName;  // where the copy came from
        bool copied;
    };
    const QList<Row> rows = {
        {"renamed into lower case", false, "foto/A.JPG", "", "", "foto/a.jpg", true},
        {"renamed into upper case", true, "foto/b.jpg", "", "", "foto/B.JPG", true},
        {"found under the name an earlier build gave it", false, "foto/C.JPG", "foto/c.jpg", "", "foto/c.jpg", true},
        {"found under the other case's name", false, "foto/d.Jpg", "foto/D.JPG", "", "foto/d.jpg", true},
        {"kept under its name where the new name is another file's", false, "foto/E.JPG", "", "foto/e.jpg",
         "foto/E.JPG", true},
        {"not there under any name: its name stays", false, "foto/F.JPG", "foto/nessuno.jpg", "", "foto/F.JPG", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Schedule s;
        s.upper = row.upper;
        const QString file = row.onDisk.isEmpty() ? row.listed : row.onDisk;
        writeFile(s.path(file), "the entry's bytes");
        if (!row.other.isEmpty())
            writeFile(s.path(row.other), "another file");
        s.entries = {s.path(row.listed)};
        s.make();
        const QList<EntrySchedule::Entry> done = s.runAll();
        ASSERT_EQ(done.size(), 1);
        EXPECT_EQ(s.relative(done.first().name), row.expectedName);
        EXPECT_EQ(!done.first().failure, row.copied);
        if (row.copied) {
            EXPECT_EQ(readFile(s.path(row.expectedName)), "the entry's bytes");
            EXPECT_EQ(readFile(done.first().copy), "the entry's bytes");
        }
        if (!row.other.isEmpty()) {
            EXPECT_EQ(readFile(s.path(row.other)), "another file");
        }
    }
}

// Once the first folder is closed the sources of the folders' images are known: the next
// folders' images are read ahead with the entries that fill them. Before, none are.
TEST(EntrySchedule, TheFoldersImagesAreReadAheadOnceTheFirstFolderHadThem)
{
    Schedule s;
    s.maxFiles = 4;
    const int files = 3 * CopyPipeline::depth;
    for (int i = 0; i < files; ++i)
        s.add({QStringLiteral("foto/f%1.jpg").arg(i)});
    s.make();
    const QString firstImage = s.path("risorse/") + naming::folderImages().first();
    int done = 0;
    while (const std::optional<EntrySchedule::Entry> e = s.schedule->next()) {
        ASSERT_FALSE(e->failure);
        // At each closing after the first, the images of the folders up to this one have
        // been read ahead (the closing waits for that reading, which a copy made there
        // before it would spare).
        if (s.maxFiles <= e->position) {
            if (e->folder == 1) {
                EXPECT_EQ(s.fs.staged().count(firstImage), 0);
            } else {
                ASSERT_TRUE(s.fs.waitUntilStaged(firstImage, e->folder - 1)) << e->folder;
            }
        }
        s.writePages(*e);
        ++done;
    }
    s.schedule->cancel();
    ASSERT_EQ(done, files);
    for (int folder = 1; folder <= files / 4; ++folder)
        for (const QString &image : naming::folderImages())
            EXPECT_EQ(readFile(s.path("sito/") + naming::albumFolder(folder, false) + u'/' + image),
                      "image " + image.toUtf8())
                << folder;
}

// The images are named early, at a folder's start, only where nothing the build reads can
// be changed by them.
TEST(EntrySchedule, TheFoldersImagesComeEarlyOnlyWhereNothingTheBuildReadsCanChange)
{
    struct Row {
        const char *name;
        QStringList files;
        bool expected;
    };
    const QList<Row> rows = {
        {"every entry in a folder of photos", {"foto/a.jpg", "altre/b.jpg"}, true},
        {"an entry not found", {"foto/a.jpg", "foto/b-.jpg"}, false},
        {"an entry in a folder that is not there", {"foto/a.jpg", "altrove-/b.jpg"}, false},
        {"an entry in an album folder that is there", {"foto/a.jpg", "sito/dir_0001/b.jpg"}, false},
        {"an entry in a folder of the resource set", {"foto/a.jpg", "risorse/b.jpg"}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Schedule s;
        s.add(row.files);
        s.make();
        EXPECT_EQ(s.schedule->folderImagesEarly(), row.expected);
    }
}

// The program begins to end while a copy waits for its bytes: that copy leaves nothing
// behind, its source is untouched, and no entry comes after it.
TEST(EntrySchedule, AStopWhileACopyRunsLeavesNothingOfIt)
{
    Schedule s;
    s.add({"foto/A.JPG", "foto/B.JPG", "foto/C.JPG", "foto/D.JPG"});
    s.fs.gate(s.entries.at(1), s.upper);
    bool ending = false;
    s.goOn = [&] { return !ending; };
    s.make();
    const std::optional<EntrySchedule::Entry> first = s.schedule->next();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->failure);
    s.fs.waitUntilIn();
    ending = true;
    EXPECT_FALSE(s.schedule->next());
    EXPECT_FALSE(s.schedule->next());
    EXPECT_TRUE(s.fs.left());
    s.schedule->cancel();
    EXPECT_EQ(readFile(s.path("foto/b.jpg")), "bytes of foto/B.JPG");
    // The entries after it were never taken: neither renamed nor copied.
    EXPECT_TRUE(QFileInfo::exists(s.path("foto/C.JPG")));
    EXPECT_TRUE(QFileInfo::exists(s.path("foto/D.JPG")));
    EXPECT_EQ(QDir(s.path("sito/dir_0001")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"img_001.jpg"});
    EXPECT_EQ(QDir(s.path("sito")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"dir_0001"});
}

// A cancel while the reading ahead of a later entry is under way stops that reading and
// drops what was read ahead: nothing is left beside the copies made.
TEST(EntrySchedule, ACancelWhileACopyIsReadAheadLeavesOnlyTheCopiesMade)
{
    Schedule s;
    s.add({"foto/A.JPG", "foto/B.JPG", "foto/C.JPG", "foto/D.JPG", "foto/E.JPG"});
    s.fs.gate(s.entries.at(3), s.upper);
    s.make();
    for (int i = 0; i < 2; ++i) {
        const std::optional<EntrySchedule::Entry> e = s.schedule->next();
        ASSERT_TRUE(e);
        EXPECT_FALSE(e->failure);
    }
    s.fs.waitUntilIn();
    s.schedule->cancel();
    EXPECT_TRUE(s.fs.left());
    EXPECT_FALSE(s.fs.gateOpen());
    QStringList inAlbum =
        QDir(s.path("sito/dir_0001")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // The third entry may have been started ahead of its turn, and its copy named then.
    inAlbum.removeAll(QStringLiteral("img_003.jpg"));
    EXPECT_EQ(inAlbum, (QStringList{"img_001.jpg", "img_002.jpg"}));
    EXPECT_EQ(QDir(s.path("sito")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"dir_0001"});
    for (const QString &name : {QStringLiteral("foto/d.jpg"), QStringLiteral("foto/D.JPG")}) {
        if (QFileInfo::exists(s.path(name))) {
            EXPECT_EQ(readFile(s.path(name)), "bytes of foto/D.JPG");
        }
    }
}

}  // namespace
}  // namespace gal::test
