// Rebuilds over an existing site through the real window: each gives the site that a full
// build into an empty folder gives, and writes only the files whose bytes differ; every
// other file keeps its inode and its modification time.
#include "generation/listed_files.h"
#include "generation/up_to_date.h"
#include "platform/native_path.h"
#include "tests/pictures.h"
#include "tests/site_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace gal::test {
namespace {

struct Entry {
    bool regular = false;
    bool link = false;
    quint64 inode = 0;
    quint64 names = 0;
    qint64 modifiedNs = 0;
    QByteArray bytes;  // a link's target
};
using Tree = std::map<QByteArray, Entry>;

void collect(const QByteArray &root, const QByteArray &relative, Tree &out)
{
    DIR *dir = ::opendir((root + relative).constData());
    if (!dir)
        return;
    QByteArrayList names;
    while (const dirent *d = ::readdir(dir))
        if (qstrcmp(d->d_name, ".") != 0 && qstrcmp(d->d_name, "..") != 0)
            names.append(d->d_name);
    ::closedir(dir);
    for (const QByteArray &name : std::as_const(names)) {
        const QByteArray rel = relative.isEmpty() ? name : relative + '/' + name;
        struct stat st;
        if (::lstat((root + rel).constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            // A folder by its time alone: it changes with every name made or removed in it.
            out[rel + '/'].modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
            collect(root, rel, out);
            continue;
        }
        Entry e;
        e.regular = S_ISREG(st.st_mode);
        e.link = S_ISLNK(st.st_mode);
        e.inode = quint64(st.st_ino);
        e.names = quint64(st.st_nlink);
        e.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        if (e.regular) {
            e.bytes = readNative(root + rel);
        } else if (e.link) {
            char target[4096];
            const ssize_t n = ::readlink((root + rel).constData(), target, sizeof target);
            e.bytes = QByteArray(target, n > 0 ? int(n) : 0);
        }
        out[rel] = e;
    }
}

// Every file below a folder (folders themselves aside), by its path from there.
Tree treeOf(const QString &folder)
{
    Tree out;
    collect(nativePath(folder) + '/', QByteArray(), out);
    return out;
}

int count(const Tree &tree, const char *suffix)
{
    int n = 0;
    for (const auto &[path, e] : tree)
        n += path.endsWith(suffix) ? 1 : 0;
    return n;
}

// A rebuild's photos folder, its list and its site, with the full build to compare with.
struct Rebuild {
    SiteFixture s;
    QString foto;
    QString site;
    QStringList list;
    QString backup;  // a hard-linked backup of the site, when a change made one

    Rebuild()
    {
        foto = s.root() + "/foto/";
        site = s.root() + "/sito";
        QDir().mkpath(site);
        s.f.fakes.messages.defaultAnswer = true;  // the page is replaced; the viewer is a fake
        // Photos of two kinds (a screen image beside the copy, and none), files that are no
        // pictures, over three folders of three.
        for (int i = 1; i <= 5; ++i)
            photo(QStringLiteral("foto_%1.jpg").arg(i), i == 2 ? 2400 : 800, i);
        writeFile(foto + "nota.txt", "a note\n");
        writeFile(foto + "canto.wav", QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) + QByteArray(3000, '\x10'));
        list = {foto + "foto_1.jpg", foto + "nota.txt",   foto + "foto_2.jpg", foto + "foto_3.jpg",
                foto + "canto.wav",  foto + "foto_4.jpg", foto + "foto_5.jpg"};
        s.setBox(TextBox::txtMAX_N_FILES, "3");
    }

    void photo(const QString &name, int width, int seed)
    {
        ASSERT_TRUE(writePhoto(foto + name, width, width * 3 / 4, seed));
    }

    void build(const QString &folder)
    {
        s.f.window->controls().listReplace(list);
        s.setBox(TextBox::txtNUM_FILE, QString::number(list.size()));
        s.f.fakes.messages.clear();
        s.build(folder + "/index.htm");
        for (const QString &text : s.f.fakes.messages.texts())
            EXPECT_FALSE(text.startsWith("Errore")) << text.toStdString();
    }
};

struct Change {
    const char *name;
    std::function<void(Rebuild &)> apply;
    // The files of the earlier site that the rebuild must write anew although their bytes
    // stay: those it may not keep (links, hard links of a backup).
    bool everyFileAnew = false;
};

// Waits a moment so that a file written now has another time than one written before,
// also on a file system of coarse times.
void laterTime() { ::usleep(20000); }

const Change changes[] = {
    {"nothing_changed", [](Rebuild &) {}},
    {"one_photo_changed",
     [](Rebuild &r) {
         laterTime();
         r.photo("foto_4.jpg", 800, 44);  // the same size in pixels, other pixels
     }},
    {"one_removed_from_the_list", [](Rebuild &r) { r.list.removeAt(3); }},
    {"one_added_in_the_middle",
     [](Rebuild &r) {
         r.photo("nuova.jpg", 800, 9);
         r.list.insert(2, r.foto + "nuova.jpg");
     }},
    {"M_changed", [](Rebuild &r) { r.s.setBox(TextBox::txtMAX_N_FILES, "2"); }},
    {"the_case_changed", [](Rebuild &r) { r.s.upperCase(); }},
    {"a_copy_edited_by_hand",
     [](Rebuild &r) {
         laterTime();
         QFile f(r.site + "/dir_0002/img_001.jpg");
         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
         f.seek(f.size() / 2);
         f.write("edited by hand");
     }},
    {"a_copy_of_the_same_size_and_time_edited",
     [](Rebuild &r) {
         // The quick check cannot see this one, as a mirror's cannot: the copy stays; the
         // check below expects it so.
         const QByteArray path = nativePath(r.site + "/dir_0001/img_002.txt");
         struct stat st;
         ASSERT_EQ(::stat(path.constData(), &st), 0);
         writeFile(r.site + "/dir_0001/img_002.txt", "A NOTE\n");
         const struct timespec times[2] = {st.st_atim, st.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
     }},
    {"destinations_that_are_links",
     [](Rebuild &r) {
         writeFile(r.s.root() + "/altrove.jpg", "not to be written through");
         writeFile(r.s.root() + "/altrove.htm", "not to be written through");
         for (const QString &name :
              QStringList{"/dir_0001/img_001.jpg", "/dir_0001/img_001.htm", "/dir_0001/img_001_anteprima.jpg"}) {
             const QString target = r.s.root() + (name.endsWith(".htm") ? "/altrove.htm" : "/altrove.jpg");
             ASSERT_TRUE(QFile::remove(r.site + name));
             ASSERT_TRUE(QFile::link(target, r.site + name));
         }
     }},
    {"a_hard_linked_backup",
     [](Rebuild &r) {
         r.backup = r.s.root() + "/copia";
         ASSERT_EQ(QProcess::execute("cp", {"-al", r.site, r.backup}), 0);
     },
     true},
};

void PrintTo(const Change &change, std::ostream *os) { *os << change.name; }

class Rebuilds : public ::testing::TestWithParam<Change> {};

TEST_P(Rebuilds, GiveTheFullBuildsSiteWritingOnlyWhatDiffers)
{
    const Change &change = GetParam();
    Rebuild r;
    r.build(r.site);
    ASSERT_EQ(count(treeOf(r.site), "_anteprima.jpg"), 5);
    change.apply(r);
    const Tree before = treeOf(r.site);
    const Tree backupBefore = r.backup.isEmpty() ? Tree{} : treeOf(r.backup);
    laterTime();

    r.build(r.site);
    const Tree after = treeOf(r.site);
    const QString fresh = r.s.root() + "/vuota";
    QDir().mkpath(fresh);
    r.build(fresh);
    const Tree full = treeOf(fresh);
    ASSERT_GT(full.size(), 20u);

    // The site is the full build's, file for file; what else lies there is an earlier
    // build's file that this one does not make, untouched.
    const bool quickCheckBlind = QByteArray(change.name) == "a_copy_of_the_same_size_and_time_edited";
    // The site's record of the program's files holds their times, which differ from the
    // full build's by nature; the rule below holds for it as for every file.
    const auto bookkeeping = [](const QByteArray &path) { return path.startsWith(".galventorium-"); };
    for (const auto &[path, want] : full) {
        if (path.endsWith('/') || bookkeeping(path))
            continue;
        const auto got = after.find(path);
        ASSERT_NE(got, after.end()) << path.constData();
        EXPECT_TRUE(got->second.regular) << path.constData();
        if (quickCheckBlind && path == "dir_0001/img_002.txt")
            EXPECT_EQ(got->second.bytes, "A NOTE\n");
        else
            EXPECT_EQ(got->second.bytes, want.bytes) << path.constData();
    }
    for (const auto &[path, got] : after) {
        if (full.count(path) || path.endsWith('/'))
            continue;
        // A copy edited by hand is no longer the program's: it is kept aside, whole.
        if (const qsizetype aside = path.indexOf(" (utente)"); aside > 0) {
            const QByteArray original = path.left(aside) + path.mid(aside + 9);
            ASSERT_TRUE(before.count(original)) << path.constData();
            EXPECT_EQ(got.bytes, before.at(original).bytes) << path.constData();
            continue;
        }
        const auto was = before.find(path);
        ASSERT_NE(was, before.end()) << "made by the rebuild alone: " << path.constData();
        EXPECT_EQ(got.inode, was->second.inode) << path.constData();
        EXPECT_EQ(got.bytes, was->second.bytes) << path.constData();
    }

    // Written anew exactly where the bytes differ, or where the file there may not be kept.
    int kept = 0, written = 0;
    for (const auto &[path, got] : after) {
        const auto was = before.find(path);
        // The site's lock is opened, never replaced.
        if (was == before.end() || path.endsWith('/') || path == ".galventorium-blocco")
            continue;
        const Entry &old = was->second;
        const bool mayKeep = old.regular && old.names == 1 && !change.everyFileAnew;
        const bool same = old.regular && old.bytes == got.bytes;
        const bool leftAlone = got.inode == old.inode && got.modifiedNs == old.modifiedNs;
        EXPECT_EQ(leftAlone, mayKeep && same) << path.constData();
        (leftAlone ? kept : written) += 1;
    }

    const std::string name = change.name;
    if (name == "nothing_changed") {
        EXPECT_EQ(written, 0);
        EXPECT_EQ(after.size(), before.size());
        // Not even a temporary name came and went in a folder.
        for (const auto &[path, e] : before) {
            if (path.endsWith('/')) {
                EXPECT_EQ(after.at(path).modifiedNs, e.modifiedNs) << path.constData();
            }
        }
    }
    if (name == "one_photo_changed") {
        // Its copy and its preview (the copy serves as its screen image), and the site's
        // record of the program's files; its folder's list of images keeps the sizes.
        EXPECT_EQ(written, 3);
        EXPECT_NE(after.at("dir_0002/img_003.jpg").bytes, before.at("dir_0002/img_003.jpg").bytes);
    }
    if (name == "destinations_that_are_links") {
        EXPECT_EQ(readFile(r.s.root() + "/altrove.jpg"), "not to be written through");
        EXPECT_EQ(readFile(r.s.root() + "/altrove.htm"), "not to be written through");
    }
    if (change.everyFileAnew) {
        // The backup keeps every byte; the site holds files of its own again.
        const Tree backupAfter = treeOf(r.backup);
        ASSERT_EQ(backupAfter.size(), backupBefore.size());
        for (const auto &[path, e] : backupBefore)
            EXPECT_EQ(backupAfter.at(path).bytes, e.bytes) << path.constData();
        for (const auto &[path, e] : after) {
            if (!path.endsWith('/') && path != ".galventorium-blocco") {
                EXPECT_EQ(e.names, 1u) << path.constData();
            }
        }
    }
    if (!change.everyFileAnew && name != "the_case_changed") {
        EXPECT_GT(kept, 20) << "most files stay";
    }
}

INSTANTIATE_TEST_SUITE_P(Each, Rebuilds, ::testing::ValuesIn(changes),
                         [](const ::testing::TestParamInfo<Change> &p) { return std::string(p.param.name); });

// A copy takes its source's modification time, whether named from bytes read ahead or
// copied afresh; a resource copy too.
TEST(Rebuilds, CopiesCarryTheirSourcesTime)
{
    Rebuild r;
    r.build(r.site);
    const auto timeOf = [](const QString &path) {
        struct stat st;
        EXPECT_EQ(::stat(nativePath(path).constData(), &st), 0) << path.toStdString();
        return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    };
    EXPECT_EQ(timeOf(r.site + "/dir_0001/img_001.jpg"), timeOf(r.foto + "foto_1.jpg"));
    EXPECT_EQ(timeOf(r.site + "/dir_0001/img_002.txt"), timeOf(r.foto + "nota.txt"));
    EXPECT_EQ(timeOf(r.site + "/dir_0003/img_001.jpg"), timeOf(r.foto + "foto_5.jpg"));
    EXPECT_EQ(timeOf(r.site + "/piede.htm"), timeOf(r.s.program() + "/PIEDE.HTM"));
}

// The page written line by line over the page there: kept, inode and time, when the lines
// come out its bytes; else replaced whole by the new lines, whether they differ in the
// middle, end short of the old end or go past it; a page abandoned leaves the old one.
TEST(Rebuilds, ThePageIsReplacedOnlyWhereItsBytesDiffer)
{
    struct Case {
        const char *name;
        QByteArrayList lines;
        bool abandon;
        QByteArray after;
    };
    const QByteArray old = "A\r\nB\r\nC\r\n";
    const Case cases[] = {
        {"the same", {"A", "B", "C"}, false, old},
        {"other in the middle", {"A", "X", "C"}, false, "A\r\nX\r\nC\r\n"},
        {"shorter", {"A", "B"}, false, "A\r\nB\r\n"},
        {"longer", {"A", "B", "C", "D"}, false, "A\r\nB\r\nC\r\nD\r\n"},
        {"abandoned after a difference", {"A", "X"}, true, old},
        {"abandoned while the same", {"A"}, true, old},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString page = dir.filePath("index.htm");
        writeFile(page, old);
        struct stat st;
        ASSERT_EQ(::stat(nativePath(page).constData(), &st), 0);
        RealFileSystem fs;
        ListedFiles listed(fs, {});
        FsError e;
        auto writer = uptodate::keepingSame(fs, listed, page, &e);
        ASSERT_TRUE(writer) << c.name;
        for (const QByteArray &line : c.lines)
            writer->writeLine(line);
        if (c.abandon)
            writer->abandon();
        else
            EXPECT_FALSE(writer->close()) << c.name;
        EXPECT_EQ(readFile(page), c.after) << c.name;
        struct stat now;
        ASSERT_EQ(::stat(nativePath(page).constData(), &now), 0);
        EXPECT_EQ(now.st_ino == st.st_ino, c.after == old) << c.name;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"index.htm"}) << c.name;
    }
}

// What a mirror synchronised by size and time (rsync -a) would receive from the site.
QStringList itemized(const QString &site, const QString &mirror)
{
    QProcess rsync;
    rsync.start("rsync", {"-a", "--dry-run", "--itemize-changes", site + '/', mirror + '/'});
    EXPECT_TRUE(rsync.waitForFinished(60000));
    EXPECT_EQ(rsync.exitCode(), 0) << rsync.readAllStandardError().toStdString();
    return QString::fromUtf8(rsync.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// A mirror made after the first build: a rebuild with nothing changed gives it nothing to
// send, not even a folder's time; one with a photo changed sends that photo's copy and
// preview alone, the site's record of the program's files, and the new time of their folders.
TEST(Rebuilds, AMirrorReceivesOnlyWhatChanged)
{
    Rebuild r;
    r.build(r.site);
    const QString mirror = r.s.root() + "/specchio";
    ASSERT_EQ(QProcess::execute("rsync", {"-a", r.site + '/', mirror + '/'}), 0);
    EXPECT_EQ(itemized(r.site, mirror), QStringList());

    laterTime();
    r.build(r.site);
    EXPECT_EQ(itemized(r.site, mirror), QStringList());

    laterTime();
    r.photo("foto_4.jpg", 800, 44);
    r.build(r.site);
    // rsync's line is its kind of change (a file sent: ">f" with the attributes that differ;
    // a folder's time: ".d..t"), a blank and the path.
    // rsync compares a folder's time by the second: their folder's new time shows only when
    // the second changed meanwhile.
    QStringList sent;
    for (const QString &line : itemized(r.site, mirror))
        sent.append(line.left(2) + u' ' + line.section(u' ', 1));
    // The site's record of the program's files changes with them, mostly at the same size:
    // rsync sees that only when the second changed too.
    sent.removeOne(".d dir_0002/");
    sent.removeOne(".d ./");
    sent.removeOne(">f .galventorium-sito");
    EXPECT_EQ(sent, (QStringList{">f dir_0002/img_003.jpg", ">f dir_0002/img_003_anteprima.jpg"}));
}

}  // namespace
}  // namespace gal::test
