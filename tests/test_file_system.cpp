/*
 * Runs RealFileSystem, SiteRecord and the native path functions on real temporary folders and
 * checks both the result they return and what is left on disk. An FsError is false on success, so
 * EXPECT_FALSE around a call means that it worked, while readers, writers and staged copies are
 * null on failure and fill in an FsError passed by pointer. Most tests set up entries, make one
 * call, then read back the target, the source and whatever stood at the name before. Conditions
 * that belong to a whole process, such as its user or its file size limit, are set in a forked
 * child that reports back through a pipe or its exit code. Tests that could hang on a pipe start a
 * Watchdog first.
 */
#include "platform/file_system.h"
#include "platform/native_path.h"
#include "platform/site_record.h"
#include "tests/test_support.h"
#include "tests/watchdog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace gal::test {
namespace {

// Keeps the listing's own order, since callers compare it with lists in which the order matters.
QStringList files(const FolderListing &listing)
{
    QStringList names;
    for (qsizetype i = 0; i < listing.fileCount(); ++i)
        names.append(listing.file(i).toString());
    return names;
}

QStringList folders(const FolderListing &listing)
{
    QStringList names;
    for (qsizetype i = 0; i < listing.folderCount(); ++i)
        names.append(listing.folder(i).toString());
    return names;
}

// Gives an empty list both for a file that cannot be opened and for one without lines, so it suits
// tests that have just written the file themselves.
QList<QByteArray> readAll(FileSystem &fs, const QString &path)
{
    QList<QByteArray> lines;
    auto reader = fs.openRead(path);
    if (!reader)
        return lines;
    QByteArray line;
    while (reader->readLine(line))
        lines.append(line);
    return lines;
}

// A line ends at CR LF or at a lone CR, while a lone LF is part of the text: "a\nb\r\nc" gives
// "a\nb" and "c". An end at the end of the file does not open another, empty line.
TEST(FileSystem, LinesEndAtCarriageReturns)
{
    QTemporaryDir dir;
    RealFileSystem fs;
    const struct {
        const char *why;
        QByteArray bytes;
        QList<QByteArray> lines;
    } cases[] = {
        {"CR LF ends a line", "a\r\nb\r\n", {"a", "b"}},
        {"CR alone ends a line", "a\rb\r", {"a", "b"}},
        {"a lone LF stays in the line", "a\nb\r\nc", {"a\nb", "c"}},
        {"last line without an end", "a\r\nlast", {"a", "last"}},
        {"empty lines kept", "\r\n\r\nx\r\n", {"", "", "x"}},
        {"empty file has no line", "", {}},
        {"bytes pass unchanged", "\xe8\xff\x01\r\n", {"\xe8\xff\x01"}},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath("t.htm");
        writeFile(path, c.bytes);
        EXPECT_EQ(readAll(fs, path), c.lines) << c.why;
    }
    // A CR LF split across the reader's chunks is still one line end.
    QByteArray big(65535, 'x');
    // After 65535 letters the CR is the last byte of the first 64 KiB and the LF the first byte of
    // the next. A reader that forgets the CR between two chunks would give "\nend" or an extra
    // empty line.
    big.append("\r\nend");
    writeFile(dir.filePath("big.htm"), big);
    const auto lines = readAll(fs, dir.filePath("big.htm"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], "end");
}

// writeLine adds the CR LF itself and passes an LF inside the text unchanged. close returns the
// error of the writing, so it has to be checked before the file counts as written.
TEST(FileSystem, WrittenLinesEndWithCrLf)
{
    QTemporaryDir dir;
    RealFileSystem fs;
    auto writer = fs.create(dir.filePath("out.htm"));
    ASSERT_TRUE(writer);
    writer->writeLine("<HTML>");
    writer->writeLine("");
    writer->writeLine("a\nb");
    EXPECT_FALSE(writer->close());
    EXPECT_EQ(readFile(dir.filePath("out.htm")), QByteArray("<HTML>\r\n\r\na\nb\r\n"));
}

// Copying onto the source itself, by whatever name, must leave the source whole.
TEST(FileSystem, CopyNeverHarmsItsSource)
{
    QTemporaryDir dir;
    RealFileSystem fs;
    // Not const because each way below sets its own size, and the check after the copy compares
    // both files with it.
    QByteArray content = "original bytes of the photo";
    const QString src = dir.filePath("foto.jpg");
    const struct {
        const char *why;
        // Puts the entry at the destination, where one is needed, and returns its path. It runs
        // after the source has been written, as a hard link needs an existing file.
        std::function<QString()> destination;
        bool refused;
    } cases[] = {
        {"same path", [&] { return src; }, true},
        {"same path spelled another way", [&] { return dir.path() + "/./foto.jpg"; }, true},
        {"hard link",
         [&] {
             QString d = dir.filePath("hard.jpg");
             ::link(QFile::encodeName(src).constData(), QFile::encodeName(d).constData());
             return d;
         },
         true},
        {"symbolic link to it",
         [&] {
             QString d = dir.filePath("sym.jpg");
             QFile::link(src, d);
             return d;
         },
         true},
        {"another existing file is replaced",
         [&] {
             QString d = dir.filePath("other.jpg");
             writeFile(d, "old");
             return d;
         },
         false},
        {"a new file", [&] { return dir.filePath("new.jpg"); }, false},
    };
    // Copied at once, and read ahead (a small file into memory, a larger one into a file
    // without a name) and named afterwards.
    for (const int way : {0, 1, 2}) {
        const bool staged = way > 0;
        // 300 << 10 is 307200 bytes, enough for the larger kind of staging and still below the
        // limit of 1 << 20 given to stageCopy.
        content = way == 2 ? QByteArray(300 << 10, 'p') : QByteArray("original bytes of the photo");
        for (const auto &c : cases) {
            const std::string why = std::string(c.why) + (way == 1 ? " / staged" : way == 2 ? " / staged large" : "");
            // Written again for each case, so that a source damaged by one case cannot make the
            // following ones fail too.
            writeFile(src, content);
            const QString dst = c.destination();
            FsError e;
            if (staged) {
                auto bytes = fs.stageCopy(src, dir.path(), 1 << 20, nullptr, &e);
                ASSERT_TRUE(bytes) << why << ": " << e.description;
                // placeCopy is given the source's path as well, because by now the bytes are apart
                // from it and the destination has to be compared with the source to refuse the
                // same file under another name.
                e = fs.placeCopy(*bytes, src, dst);
            } else {
                e = fs.copyFile(src, dst);
            }
            EXPECT_EQ(readFile(src), content) << why;
            if (c.refused) {
                EXPECT_EQ(e.number, err::FileExists) << why;
            } else {
                EXPECT_FALSE(e) << why;
                EXPECT_EQ(readFile(dst), content) << why;
            }
            // The links go after each case because the next round makes them again, and link does
            // not replace an existing name.
            QFile::remove(dir.filePath("hard.jpg"));
            QFile::remove(dir.filePath("sym.jpg"));
        }
    }
}

// The copy takes the place of the link itself. Opening the link for writing would follow it and
// overwrite elsewhere.txt, a file the caller never named.
TEST(FileSystem, CopyDoesNotWriteThroughALinkInTheDestination)
{
    QTemporaryDir dir;
    RealFileSystem fs;
    writeFile(dir.filePath("src.jpg"), "new");
    writeFile(dir.filePath("elsewhere.txt"), "keep me");
    QFile::link(dir.filePath("elsewhere.txt"), dir.filePath("dst.jpg"));
    EXPECT_FALSE(fs.copyFile(dir.filePath("src.jpg"), dir.filePath("dst.jpg")));
    EXPECT_EQ(readFile(dir.filePath("elsewhere.txt")), "keep me");
    EXPECT_EQ(readFile(dir.filePath("dst.jpg")), "new");
    EXPECT_FALSE(QFileInfo(dir.filePath("dst.jpg")).isSymLink());
}

// Callers tell failures apart by number, so each must stay distinct: a missing file is
// FileNotFound, while a missing folder on the way, or as the folder to read or enter, is
// PathNotFound.
TEST(FileSystem, FailuresCarryTheirNumbers)
{
    QTemporaryDir dir;
    RealFileSystem fs;
    FsError e;
    EXPECT_EQ(fs.copyFile(dir.filePath("missing.jpg"), dir.filePath("x.jpg")).number, err::FileNotFound);
    EXPECT_FALSE(fs.create(dir.filePath("no/such/folder/index.htm"), &e));
    EXPECT_EQ(e.number, err::PathNotFound);
    EXPECT_FALSE(fs.openRead(dir.filePath("missing.htm"), &e));
    EXPECT_EQ(e.number, err::FileNotFound);
    EXPECT_FALSE(fs.makeDir(dir.filePath("d")));
    EXPECT_EQ(fs.makeDir(dir.filePath("d")).number, err::FileExists);
    EXPECT_EQ(fs.setCurrent(dir.filePath("nowhere")).number, err::PathNotFound);
    FolderListing listing;
    EXPECT_EQ(fs.enumerate(dir.filePath("nowhere"), listing, {}).number, err::PathNotFound);
    // A number that is not negative keeps a space where the minus sign would stand: 75 gives " 75"
    // and -5 gives "-5".
    EXPECT_EQ(errText(fsError(err::PathFileAccess)), " 75 - Errore di accesso al percorso/file");
    EXPECT_EQ(errText({-5, "x"}), "-5 - x");
}

// What a user who is not root meets in a place that is not theirs, as an installed
// program's own folder is. Permission bits stop nobody who is root, so the calls run in a
// child process that is a plain user.
TEST(FileSystem, WriteProtectedPlacesAsAPlainUserMeetsThem)
{
    // QTemporaryDir makes its folder for the owner alone. The mode 0755 set on it below lets the
    // child in as another user; without it every case would fail at the first step of the path.
    QTemporaryDir dir;
    const QString root = dir.path();
    writeFile(root + "/src.jpg", "photo");
    writeFile(root + "/rw/locked.htm", "keep");
    QDir().mkpath(root + "/ro");
    // The inner folder has to be made while closed still has its normal bits, because mode 0 bars
    // a plain user from anything inside.
    QDir().mkpath(root + "/closed/sub");
    ::chmod(QFile::encodeName(root).constData(), 0755);
    ::chmod(QFile::encodeName(root + "/src.jpg").constData(), 0644);
    ::chmod(QFile::encodeName(root + "/rw").constData(), 0777);
    ::chmod(QFile::encodeName(root + "/rw/locked.htm").constData(), 0444);
    ::chmod(QFile::encodeName(root + "/ro").constData(), 0555);
    ::chmod(QFile::encodeName(root + "/closed").constData(), 0);

    // Built before the fork, so parent and child hold the same rows in the same order and the pipe
    // needs to carry nothing but the numbers.
    const struct {
        const char *why;
        std::function<FsError(RealFileSystem &)> call;
        int number;
    } cases[] = {
        {"a page in a folder that is not writable",
         [&](RealFileSystem &fs) {
             FsError e;
             fs.create(root + "/ro/index.htm", &e);
             return e;
         },
         err::PathFileAccess},
        {"a write-protected page",
         [&](RealFileSystem &fs) {
             FsError e;
             fs.create(root + "/rw/locked.htm", &e);
             return e;
         },
         err::PathFileAccess},
        {"an album folder in a folder that is not writable",
         [&](RealFileSystem &fs) { return fs.makeDir(root + "/ro/dir_0001"); }, err::PathFileAccess},
        {"a copy into a folder that is not writable",
         [&](RealFileSystem &fs) { return fs.copyFile(root + "/src.jpg", root + "/ro/src.jpg"); }, err::PathFileAccess},
        {"a copy read ahead, named in a folder that is not writable",
         [&](RealFileSystem &fs) {
             // Staged in the writable folder on purpose, so that the reading succeeds and the
             // refusal comes from the naming. Should the staging fail, its own error is returned.
             FsError e;
             auto bytes = fs.stageCopy(root + "/src.jpg", root + "/rw", 1 << 20, nullptr, &e);
             return bytes ? fs.placeCopy(*bytes, root + "/src.jpg", root + "/ro/src.jpg") : e;
         },
         err::PathFileAccess},
        {"a folder that cannot be entered on the way",
         [&](RealFileSystem &fs) {
             FsError e;
             fs.create(root + "/closed/sub/index.htm", &e);
             return e;
         },
         err::PermissionDenied},
    };
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit on every path. A normal return would go on with the parent's
    // tests and run the destructor of its copy of dir, deleting the folder under the parent.
    if (child == 0) {
        ::close(fds[0]);
        // Groups are given up first and the user last, because after setuid the process no longer
        // has the right to change its groups. A process that is not root already is a plain user
        // and skips this.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        RealFileSystem fs;
        for (const auto &c : cases) {
            const int number = c.call(fs).number;
            if (::write(fds[1], &number, sizeof number) != sizeof number)
                ::_exit(3);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    // Reads one int per case in the order the child wrote them. The parent has closed its own
    // writing end, so if the child dies early read returns 0 instead of waiting, and number stays
    // -1, which matches no expected value.
    for (const auto &c : cases) {
        int number = -1;
        EXPECT_EQ(::read(fds[0], &number, sizeof number), ssize_t(sizeof number)) << c.why;
        EXPECT_EQ(number, c.number) << c.why;
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    EXPECT_EQ(readFile(root + "/rw/locked.htm"), "keep");
    // Looked at while ro still has its mode 0555. The two folders get their write and search bits
    // back afterwards, so that the temporary folder can be emptied when the test is run by a plain
    // user.
    EXPECT_FALSE(QFileInfo::exists(root + "/ro/src.jpg"));
    ::chmod(QFile::encodeName(root + "/closed").constData(), 0700);
    ::chmod(QFile::encodeName(root + "/ro").constData(), 0755);
}

// Relies on names that differ in letter case being different files. Mare.JPG to mare.jpg is
// refused because that name is taken, and neither file changes; Mare.JPG to MARE.JPG goes through
// because nothing stands there.
TEST(FileSystem, RenameNeverReplacesAnotherFile)
{
    QTemporaryDir dir;
    RealFileSystem fs;
    writeFile(dir.filePath("Mare.JPG"), "mare");
    writeFile(dir.filePath("mare.jpg"), "another photo");
    EXPECT_EQ(fs.rename(dir.filePath("Mare.JPG"), dir.filePath("mare.jpg")).number, err::FileExists);
    EXPECT_EQ(readFile(dir.filePath("Mare.JPG")), "mare");
    EXPECT_EQ(readFile(dir.filePath("mare.jpg")), "another photo");
    EXPECT_FALSE(fs.rename(dir.filePath("Mare.JPG"), dir.filePath("MARE.JPG")));
    EXPECT_EQ(readFile(dir.filePath("MARE.JPG")), "mare");
    EXPECT_FALSE(fs.rename(dir.filePath("MARE.JPG"), dir.filePath("MARE.JPG"))) << "same name is nothing to do";
}

// A link to a file is listed as a file, but a link to a folder is not listed at all, so a scan
// cannot be led out of its tree or round in a circle by one. Dangling links, pipes and names that
// begin with a dot are left out as well.
TEST(FileSystem, EnumerationLeavesOutHiddenAndSpecialEntries)
{
    QTemporaryDir dir;
    RealFileSystem fs;
    writeFile(dir.filePath("a.jpg"));
    writeFile(dir.filePath(".hidden.jpg"));
    writeFile(dir.filePath(".hiddendir/b.jpg"));
    writeFile(dir.filePath("sub/c.jpg"));
    QFile::link(dir.filePath("a.jpg"), dir.filePath("link.jpg"));
    QFile::link(dir.filePath("sub"), dir.filePath("linkdir"));
    QFile::link(dir.filePath("gone.jpg"), dir.filePath("dangling.jpg"));
    ::mkfifo(QFile::encodeName(dir.filePath("pipe.jpg")).constData(), 0644);
    FolderListing listing;
    // Compared below without sorting either side, which works because enumerate gives its names in
    // order.
    ASSERT_FALSE(fs.enumerate(dir.path(), listing, {}));
    EXPECT_EQ(files(listing), QStringList({"a.jpg", "link.jpg"}));
    EXPECT_EQ(folders(listing), QStringList({"sub"}));
}

TEST(FileSystem, EnumerationIsInNameOrderLetterCaseAside)
{
    // Each kind in this order, whatever order the names are made in: the ASCII letters
    // folded to lower case (so "_" comes before every letter), then by UTF-16 code, which
    // puts a character beyond U+FFFF before a full-width one; no natural number order.
    const QStringList names = {"_prima.jpg",  "A.jpg",       "a.jpg",          "b.jpg",     "foto",     "foto.jpg",
                               "foto_09.jpg", "foto_10.jpg", "foto_9.jpg",     "Mare",      "mare.JPG", "Zeta.jpg",
                               "\u00c9.jpg",  "\u00e8.jpg",  "\U0001F600.jpg", "\uFF21.jpg"};
    const QStringList subfolders = {"Album", "album 2", "cartella", "\u00e0 parte"};
    QTemporaryDir dir;
    // Makes the files in the order 15, 13 down to 1 and then 14, 12 down to 0, so neither the
    // order of creation nor its reverse is the expected one.
    for (qsizetype i = names.size() - 1; i >= 0; i -= 2)
        writeFile(dir.filePath(names[i]));
    for (qsizetype i = names.size() - 2; i >= 0; i -= 2)
        writeFile(dir.filePath(names[i]));
    for (const QString &name : subfolders)
        QDir().mkpath(dir.filePath(name));
    RealFileSystem fs;
    FolderListing listing;
    ASSERT_FALSE(fs.enumerate(dir.path(), listing, {}));
    EXPECT_EQ(files(listing), names);
    EXPECT_EQ(folders(listing), subfolders);
}

// What stands at a name the build writes, and what becomes of it and of what it leads to.
TEST(FileSystem, WritesNeverReachPastTheirName)
{
    using namespace std::chrono_literals;
    // Opening a pipe for writing can block until someone reads from it, and nobody does here. The
    // watchdog turns such a wait into a failure instead of a test run that hangs.
    Watchdog watchdog(10s, "a write that met a pipe");
    enum Writer { Create, Replace, Copy, Staged };
    const struct {
        const char *why;
        // Makes the entry at the name; returns the path whose bytes must stay ("" for none).
        std::function<QString(const QString &dir, const QString &name)> make;
        // Whether the write is to succeed. Files and links give way to the new file; a pipe or a
        // folder at the name is refused with PathFileAccess.
        bool written;
    } cases[] = {
        {"nothing there", [](const QString &, const QString &) { return QString(); }, true},
        {"a file with another name elsewhere (cp -al)",
         [](const QString &dir, const QString &name) {
             writeFile(name, "old");
             ::link(QFile::encodeName(name).constData(), QFile::encodeName(dir + "/backup").constData());
             return dir + "/backup";
         },
         true},
        {"a symbolic link to a file elsewhere",
         [](const QString &dir, const QString &name) {
             writeFile(dir + "/elsewhere", "old");
             QFile::link(dir + "/elsewhere", name);
             return dir + "/elsewhere";
         },
         true},
        {"a dangling symbolic link",
         [](const QString &dir, const QString &name) {
             QFile::link(dir + "/nowhere", name);
             return QString();
         },
         true},
        {"a pipe",
         [](const QString &, const QString &name) {
             ::mkfifo(QFile::encodeName(name).constData(), 0644);
             return QString();
         },
         false},
        {"a folder",
         [](const QString &, const QString &name) {
             writeFile(name + "/inside", "old");
             return name + "/inside";
         },
         false},
    };
    // Each writer meets each kind of entry in a folder of its own: four writers times six entries
    // make 24 rounds.
    for (const Writer writer : {Create, Replace, Copy, Staged}) {
        for (const auto &c : cases) {
            const std::string why = std::string(c.why) + " / writer " + std::to_string(int(writer));
            QTemporaryDir dir;
            RealFileSystem fs;
            writeFile(dir.filePath("source.jpg"), "new");
            const QString name = dir.filePath("page.htm");
            const QString kept = c.make(dir.path(), name);
            // Read before the write, as the comparison at the end is about what the write did to
            // these bytes. An empty path means there is nothing to compare.
            const QByteArray keptBytes = kept.isEmpty() ? QByteArray() : readFile(kept);
            FsError e;
            if (writer == Copy) {
                e = fs.copyFile(dir.filePath("source.jpg"), name);
            } else if (writer == Staged) {
                auto bytes = fs.stageCopy(dir.filePath("source.jpg"), dir.path(), 1 << 20, nullptr, &e);
                e = bytes ? fs.placeCopy(*bytes, dir.filePath("source.jpg"), name) : e;
            } else {
                // Both return a line writer, null when the name is refused. With a writer the
                // outcome comes from close, without one it is already in e.
                auto w = writer == Create ? fs.create(name, &e) : fs.replace(name, &e);
                if (w) {
                    w->writeLine("new");
                    e = w->close();
                }
            }
            if (c.written) {
                EXPECT_FALSE(e) << why;
                // The copies carry the source's bytes as they are, while the line writers end
                // their line with CR LF.
                EXPECT_EQ(readFile(name), writer == Copy || writer == Staged ? "new" : "new\r\n") << why;
                EXPECT_FALSE(QFileInfo(name).isSymLink()) << why;
            } else {
                EXPECT_EQ(e.number, err::PathFileAccess) << why;
            }
            if (!kept.isEmpty()) {
                EXPECT_EQ(readFile(kept), keptBytes) << why << ": written through";
            }
            // Looks through hidden entries as well, after refused writes just as after successful
            // ones, so a temporary file has to be cleaned up on both ways out.
            EXPECT_EQ(QDir(dir.path())
                          .entryList(QDir::Hidden | QDir::System | QDir::AllEntries | QDir::NoDotAndDotDot)
                          .filter(".tmp"),
                      QStringList())
                << why << ": a temporary file stayed";
        }
    }
}

// While replace writes, readers of the name still see the former page, and abandon drops the
// unfinished version. A page that does not exist yet has no former version to show, so its name is
// occupied from the start and freed again by abandon.
TEST(FileSystem, AReplacedFileStaysWholeUntilItsNewVersionIsComplete)
{
    QTemporaryDir dir;
    RealFileSystem fs;
    const QString page = dir.filePath("index.htm");
    writeFile(page, "last week's page");
    auto w = fs.replace(page);
    ASSERT_TRUE(w);
    w->writeLine("half of a page");
    EXPECT_EQ(readFile(page), "last week's page") << "while it is written";
    w->abandon();
    EXPECT_EQ(readFile(page), "last week's page") << "after a failure";
    // Hidden files are listed too, so the unfinished version may not stay behind under a dotted
    // name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files), QStringList{"index.htm"});

    // A page that was not there holds its name while it is written, and goes with a failure.
    const QString fresh = dir.filePath("nuova.htm");
    auto f = fs.replace(fresh);
    ASSERT_TRUE(f);
    writeFile(dir.filePath("altro.htm"), "a listed file");
    // Shows that replace has put something at the name before any line is written. Otherwise the
    // rename would succeed, and finishing or abandoning the page would then destroy the renamed
    // file.
    EXPECT_EQ(fs.rename(dir.filePath("altro.htm"), fresh).number, err::FileExists) << "the name is taken meanwhile";
    f->abandon();
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_EQ(readFile(dir.filePath("altro.htm")), "a listed file");
}

// Opening a pipe for reading normally waits for a writer, and none comes here. openRead and
// copyFile must both return at once with an error, and the copy must not leave an empty
// destination.
TEST(FileSystem, ReadingNeverWaitsForAPipe)
{
    using namespace std::chrono_literals;
    Watchdog watchdog(10s, "opening a pipe for reading");
    QTemporaryDir dir;
    RealFileSystem fs;
    const QString pipe = dir.filePath("pipe.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    FsError e;
    EXPECT_FALSE(fs.openRead(pipe, &e));
    EXPECT_EQ(e.number, err::PathFileAccess);
    EXPECT_EQ(fs.copyFile(pipe, dir.filePath("copy.jpg")).number, err::PathFileAccess);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("copy.jpg")));
}

// The check on a name that is taken: asked only when something is there, and its refusal
// leaves what is there as it was.
TEST(FileSystem, ANewFileAsksAboutTheEntryItWouldReplace)
{
    enum Writer { Create, Staged };
    for (const Writer writer : {Create, Staged}) {
        for (const bool taken : {false, true}) {
            // The free name is tried with a refusing check too: the check must not be called
            // there, so the file is written although the check would have said no.
            for (const bool refused : {false, true}) {
                const std::string why = std::string(writer == Create ? "create" : "staged copy")
                    + (taken ? ", name taken" : ", name free") + (refused ? ", refused" : "");
                QTemporaryDir dir;
                RealFileSystem fs;
                const QString name = dir.filePath("img_001.htm");
                writeFile(dir.filePath("source.jpg"), "new");
                if (taken)
                    writeFile(name, "a file of the list");
                QStringList asked;
                // Records each path it is asked about and answers with an error to refuse or an
                // empty FsError to allow. The writer has to hand the refusal on as it is, which
                // the description "listed" proves.
                const ExistingCheck check = [&](const QString &path) {
                    asked.append(path);
                    return refused ? FsError{err::FileExists, QStringLiteral("listed")} : FsError{};
                };
                FsError e;
                if (writer == Create) {
                    if (auto w = fs.create(name, &e, check)) {
                        w->writeLines("new\r\n");
                        e = w->close();
                    }
                } else {
                    auto bytes = fs.stageCopy(dir.filePath("source.jpg"), dir.path(), 1 << 20, nullptr, &e);
                    ASSERT_TRUE(bytes) << why;
                    e = fs.placeCopy(*bytes, dir.filePath("source.jpg"), name, check);
                }
                // A list, not a flag, so that a second call for the same name or a call with
                // another path also fails.
                EXPECT_EQ(asked, taken ? QStringList{name} : QStringList()) << why;
                if (taken && refused) {
                    EXPECT_EQ(e.description, "listed") << why;
                    EXPECT_EQ(readFile(name), "a file of the list") << why;
                } else {
                    EXPECT_FALSE(e) << why;
                    EXPECT_EQ(readFile(name), writer == Create ? "new\r\n" : "new") << why;
                }
            }
        }
    }
}

// A copy read ahead and never named leaves nothing in its folder.
TEST(FileSystem, BytesReadAheadAndNotNamedLeaveNothing)
{
    QTemporaryDir dir;
    RealFileSystem fs;
    writeFile(dir.filePath("foto/a.jpg"), "photo");
    // This size takes the staging by way of a file without a name; the five bytes of a.jpg are
    // held in memory. Either must vanish with the object that holds it.
    writeFile(dir.filePath("foto/b.jpg"), QByteArray(300 << 10, 'b'));
    QDir().mkpath(dir.filePath("sito"));
    FsError e;
    for (const QString &name : {QStringLiteral("foto/a.jpg"), QStringLiteral("foto/b.jpg")}) {
        {
            // The inner braces end the life of bytes before the folder is looked at, since
            // releasing it is what is tested.
            auto bytes = fs.stageCopy(dir.filePath(name), dir.filePath("sito"), 1 << 20, nullptr, &e);
            ASSERT_TRUE(bytes) << qPrintable(name) << ": " << e.description;
        }
        EXPECT_EQ(
            QDir(dir.filePath("sito")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList())
            << qPrintable(name);
    }
    // Too large, or stopped: nothing read, and a stop says so.
    EXPECT_FALSE(fs.stageCopy(dir.filePath("foto/a.jpg"), dir.filePath("sito"), 4, nullptr, &e));
    EXPECT_FALSE(e);
    // Set before the call, so the stop is met at the first look at the flag and the test does not
    // depend on timing.
    const std::atomic<bool> stop = true;
    EXPECT_FALSE(fs.stageCopy(dir.filePath("foto/a.jpg"), dir.filePath("sito"), 1 << 20, &stop, &e));
    EXPECT_EQ(e.number, err::Interrupted);
    EXPECT_EQ(readFile(dir.filePath("foto/a.jpg")), "photo");
}

// A stopped copy also takes away what stood at its name: last week's copy is gone afterwards, so
// the name holds neither a part nor an outdated file. The source stays whole.
TEST(FileSystem, AStoppedCopyLeavesNothing)
{
    QTemporaryDir dir;
    RealFileSystem fs;
    writeFile(dir.filePath("video.avi"), QByteArray(1 << 20, 'v'));
    writeFile(dir.filePath("img_001.avi"), "last week's copy");
    const std::atomic<bool> stop = true;
    EXPECT_EQ(fs.copyFile(dir.filePath("video.avi"), dir.filePath("img_001.avi"), &stop).number, err::Interrupted);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("img_001.avi")));
    EXPECT_EQ(readFile(dir.filePath("video.avi")), QByteArray(1 << 20, 'v'));
}

// A disk that fills at 64 KB, made real with a limit on the size of the files the process
// may write, in a child process, which the limit binds alone: `write` runs there, and the
// child's wait status tells whether it failed as a full disk (exit code 0).
int withDiskFullAt64K(const std::function<FsError(RealFileSystem &)> &write)
{
    const pid_t child = ::fork();
    // On Linux -1 does not read as a normal exit, so the callers' check of the status fails as it
    // should when there was no child.
    if (child < 0)
        return -1;
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Both the soft and the hard limit are 65536 bytes. A write beyond that would end the
        // process with SIGXFSZ; with the signal ignored above, it fails with an error the program
        // can handle.
        const struct rlimit limit {
            64 << 10, 64 << 10
        };
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(2);
        RealFileSystem fs;
        ::_exit(write(fs).number == err::DiskFull ? 0 : 3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// A disk that fills in the middle of a copy.
TEST(FileSystem, ACopyThatFailsHalfwayLeavesNothing)
{
    QTemporaryDir dir;
    // Written by the parent, which has no limit; the child could not make a file of this size.
    writeFile(dir.filePath("video.avi"), QByteArray(1 << 20, 'v'));
    writeFile(dir.filePath("img_001.avi"), "last week's copy");
    const int status = withDiskFullAt64K(
        [&](RealFileSystem &fs) { return fs.copyFile(dir.filePath("video.avi"), dir.filePath("img_001.avi")); });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the copy did not fail as a full disk: " << status;
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("img_001.avi"))) << "half a copy under the copy's name";
    EXPECT_EQ(readFile(dir.filePath("video.avi")), QByteArray(1 << 20, 'v'));
}

// The program's own whole files (web images, lists, caches): the name holds the old file or
// the new one, never a part, and what cannot be one is refused with its reason.
TEST(FileSystem, WholeFilesTakeTheirNameOnlyWhenComplete)
{
    using namespace std::chrono_literals;
    Watchdog watchdog(10s, "whole files");
    QTemporaryDir dir;
    RealFileSystem fs;
    const auto at = [&dir](const QString &name) { return dir.filePath(name); };
    writeFile(at("target.jpg"), "someone's photo");
    writeFile(at("cache.jpg"), "cached bytes");
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("pipe.jpg")).constData(), 0644), 0);
    // Two links to the same file, because the first is replaced by a written file and the second
    // has to remain a link for the row that tries to copy through it.
    QFile::link(at("target.jpg"), at("link.jpg"));
    QFile::link(at("target.jpg"), at("link to read.jpg"));
    QDir().mkpath(at("folder.jpg/inside"));
    // The rows run in order and build on one another: the copy expects "newer" because the second
    // row wrote that into cache.jpg.
    const struct {
        const char *what;
        std::function<FsError()> write;
        int number;
        // May name another file than the one written. For the write over link.jpg it is
        // target.jpg, which must keep its photo; the link's own name is checked after the loop. An
        // empty name skips the check.
        QString name;  // what it holds after
        // Empty bytes after a refused copy stand for a name under which nothing was left to read.
        QByteArray bytes;
    } rows[] = {
        {"a new file", [&] { return fs.writeWhole(at("new.jpg"), "new"); }, 0, "new.jpg", "new"},
        {"over a file", [&] { return fs.writeWhole(at("cache.jpg"), "newer"); }, 0, "cache.jpg", "newer"},
        {"over a link, which is replaced", [&] { return fs.writeWhole(at("link.jpg"), "mine"); }, 0, "target.jpg",
         "someone's photo"},
        {"over a folder", [&] { return fs.writeWhole(at("folder.jpg"), "x"); }, err::PathFileAccess, "", ""},
        {"into a missing folder", [&] { return fs.writeWhole(at("none/a.jpg"), "x"); }, err::PathNotFound, "", ""},
        {"a copy", [&] { return fs.copyWhole(at("cache.jpg"), at("copy.jpg")); }, 0, "copy.jpg", "newer"},
        {"a copy through a link", [&] { return fs.copyWhole(at("link to read.jpg"), at("c2.jpg")); },
         err::PathFileAccess, "c2.jpg", QByteArray()},
        {"a copy of a pipe", [&] { return fs.copyWhole(at("pipe.jpg"), at("c3.jpg")); }, err::PathFileAccess, "c3.jpg",
         QByteArray()},
        {"a copy of nothing", [&] { return fs.copyWhole(at("gone.jpg"), at("c4.jpg")); }, err::FileNotFound, "c4.jpg",
         QByteArray()},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(row.write().number, row.number) << row.what;
        if (!row.name.isEmpty()) {
            EXPECT_EQ(readFile(at(row.name)), row.bytes) << row.what;
        }
    }
    EXPECT_FALSE(QFileInfo(at("link.jpg")).isSymLink());
    EXPECT_EQ(readFile(at("link.jpg")), "mine");
    EXPECT_TRUE(QFileInfo(at("folder.jpg/inside")).isDir());
    EXPECT_TRUE(QDir(dir.path()).entryList({".*"}, QDir::Files | QDir::Hidden).isEmpty()) << "no temporary file";

    QByteArray bytes;
    // The last argument is the largest size accepted, itself included: "newer" has 5 bytes, so 5
    // passes and 4 is refused.
    EXPECT_FALSE(fs.readWhole(at("copy.jpg"), bytes, 5));
    EXPECT_EQ(bytes, "newer");
    EXPECT_EQ(fs.readWhole(at("copy.jpg"), bytes, 4).number, err::PathFileAccess) << "larger than asked";
    EXPECT_EQ(fs.readWhole(at("gone.jpg"), bytes, 100).number, err::FileNotFound);
    QFile::link(at("copy.jpg"), at("link2.jpg"));
    EXPECT_EQ(fs.readWhole(at("link2.jpg"), bytes, 100).number, err::PathFileAccess) << "never through a link";
    EXPECT_EQ(fs.readWhole(at("pipe.jpg"), bytes, 100).number, err::PathFileAccess);

    // Unlike enumerate, listAll reports hidden names, links and folders as well. Regular files are
    // noted with their size and anything else with -1.
    QMap<QString, qint64> listed;
    writeFile(at(".hidden.part-1"), "half");
    EXPECT_FALSE(fs.listAll(dir.path(), [&](const QString &name, const EntryStatus &st) {
        listed.insert(name, st.regular ? st.size : -1);
    }));
    EXPECT_EQ(listed.value(".hidden.part-1"), 4);
    EXPECT_EQ(listed.value("copy.jpg"), 5);
    // The default of 0 tells an entry that was not reported from one reported as not regular,
    // which is -1.
    EXPECT_EQ(listed.value("folder.jpg", 0), -1);
    EXPECT_EQ(listed.value("link2.jpg", 0), -1) << "a link as itself";
    EXPECT_FALSE(listed.contains(".") || listed.contains(".."));

    // Takes away the link and leaves the file it leads to, as the next check shows.
    EXPECT_FALSE(fs.remove(at("link2.jpg")));
    EXPECT_EQ(readFile(at("copy.jpg")), "newer");
    // Here the expected result is an error: remove does not empty a folder. The inner one has
    // nothing in it and can go.
    EXPECT_TRUE(fs.remove(at("folder.jpg"))) << "a folder with something in it stays";
    EXPECT_FALSE(fs.remove(at("folder.jpg/inside")));
    EXPECT_FALSE(QFileInfo::exists(at("folder.jpg/inside")));
}

// A whole file that fills the disk leaves the old file under its name.
TEST(FileSystem, AWholeFileThatFailsHalfwayLeavesTheOldOne)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("img_001_schermo.jpg"), "last week's image");
    const int status = withDiskFullAt64K([&](RealFileSystem &fs) {
        return fs.writeWhole(dir.filePath("img_001_schermo.jpg"), QByteArray(1 << 20, 's'));
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write did not fail as a full disk: " << status;
    EXPECT_EQ(readFile(dir.filePath("img_001_schermo.jpg")), "last week's image");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"img_001_schermo.jpg"});
}

// makeDir refuses a name where a real folder stands, but a link to a folder is replaced by a new
// folder and counts as success. Otherwise the album's pages would be written into the linked
// folder, over someone's own files.
TEST(FileSystem, AnAlbumFolderIsNeverALinkToAnotherFolder)
{
    QTemporaryDir dir;
    RealFileSystem fs;
    writeFile(dir.filePath("elsewhere/img_001.jpg"), "someone's photo");
    QFile::link(dir.filePath("elsewhere"), dir.filePath("dir_0001"));
    EXPECT_FALSE(fs.makeDir(dir.filePath("dir_0001")));
    EXPECT_TRUE(QFileInfo(dir.filePath("dir_0001")).isDir());
    EXPECT_FALSE(QFileInfo(dir.filePath("dir_0001")).isSymLink());
    EXPECT_EQ(readFile(dir.filePath("elsewhere/img_001.jpg")), "someone's photo");
}

// The names of the record's file in the order of their letters (code units of 16 bits),
// whatever the order they were written in: names alike in their first letters, or in more
// than sixteen of them, a name that ends where another goes on, letters beyond 16 bits.
TEST(SiteRecordFile, ListsItsNamesInOneOrder)
{
    // Each group strains one part of the comparison: "img_00" begins "img_001.htm", the two long
    // names of "a" differ at the last letter, and the emoji sorts before the ligature because its
    // first UTF-16 unit, D83D, is below FB01.
    const QStringList few{"dir_0001/img_001.htm",
                          "dir_0001/img_001.jpg",
                          "dir_0001/img_00",
                          "dir_0001/img_0010.htm",
                          "dir_0010/img_001.htm",
                          "dir_0002/a",
                          "dir_0002/aaaaaaaaaaaaaaaaaaab",
                          "dir_0002/aaaaaaaaaaaaaaaaaaaa",
                          "dir_0002/aaaaaaa",
                          u"dir_0002/😀.jpg"_qs,
                          u"dir_0002/ﬁle.jpg"_qs,
                          u"dir_0002/Äpfel.jpg"_qs,
                          "dir_0002/Zeta.jpg",
                          "indice.htm"};
    // Many alike in more than their first sixteen letters, in a scrambled order.
    QStringList names = few;
    // 17 and 40 have no common factor, so i * 17 % 40 takes each value from 0 to 39 once, starting
    // 0, 17, 34, 11.
    for (int i = 0; i < 40; ++i)
        names.append(QStringLiteral("dir_0003/img_0001_%1.htm").arg(i * 17 % 40));
    QStringList sorted = names;
    // QString compares by UTF-16 code units without regard to a locale, which is the order the
    // record must follow.
    std::sort(sorted.begin(), sorted.end());
    QList<QByteArray> records;
    for (const bool backwards : {false, true}) {
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        QStringList order = names;
        if (backwards)
            std::reverse(order.begin(), order.end());
        {
            // The braces destroy the record before its file is read, so what is compared is the
            // state it finally leaves on disk.
            SiteRecord record(folder);
            for (const QString &name : order) {
                writeFile(folder + name, name.toUtf8());
                // One time for all, so that the two records may be the same file.
                struct timespec times[2] = {{1'700'000'000, 0}, {1'700'000'000, 0}};
                ::utimensat(AT_FDCWD, QFile::encodeName(folder + name).constData(), times, 0);
                // Told after the file has its bytes and its fixed time, so both records are made
                // from files in the same state.
                record.wrote(folder + name);
            }
            ASSERT_TRUE(record.save());
        }
        const QByteArray text = readFile(folder + SiteRecord::fileName());
        QStringList listed;
        // Skips the first line, then drops three fields separated by spaces from each entry. The
        // rest is joined again because a name may itself contain spaces.
        for (const QByteArray &line : text.split('\n').mid(1))
            if (!line.isEmpty())
                listed.append(QString::fromUtf8(line.split(' ').mid(3).join(' ')));
        EXPECT_EQ(listed, sorted) << text.constData();
        records.append(text);
    }
    // The two records come from different temporary folders and opposite orders of writing. Equal
    // bytes mean that neither the folder's own path nor the order gets into the file.
    EXPECT_EQ(records[0], records[1]) << "the same files, the same record";
}

// Threads that write side by side all have their files recorded, also without a save.
TEST(SiteRecordFile, FilesRecordedFromSeveralThreadsAreAllInIt)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    constexpr int threads = 4;
    constexpr int each = 150;
    {
        SiteRecord record(folder);
        std::vector<std::thread> writers;
        // The thread's number is captured by value, since the loop changes t while the threads
        // run. Each thread writes into a folder of its own, dir_1 to dir_4, so the record is what
        // they share.
        for (int t = 0; t < threads; ++t)
            writers.emplace_back([&, t] {
                for (int i = 0; i < each; ++i) {
                    const QString path = folder + QStringLiteral("dir_%1/img_%2.htm").arg(t + 1).arg(i);
                    writeFile(path, "pagina");
                    record.wrote(path);
                }
            });
        // Joined before the block ends, because the threads use record by reference.
        for (std::thread &w : writers)
            w.join();
        // No save: the program is killed here.
    }
    SiteRecord next(folder);
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < each; ++i) {
            const QString path = folder + QStringLiteral("dir_%1/img_%2.htm").arg(t + 1).arg(i);
            // The content offered differs from "pagina" on disk, so the way cannot be made merely
            // because the file already holds the same bytes. It has to come from the record.
            ASSERT_FALSE(next.makeWay(path, SiteRecord::sameAs("altra pagina"))) << qPrintable(path);
        }
    // A file the record did not know as the program's own would show up here.
    EXPECT_TRUE(next.keptAside().isEmpty()) << next.keptAside().join(u' ').toStdString();
}

TEST(NativePath, NamesTurnBackIntoTheirBytes)
{
    const struct {
        const char *why;
        QByteArray bytes;
        // True where the text must equal Qt's own UTF-8 decoding. It is false for bytes that are
        // not valid UTF-8 and also for the byte order mark, which is valid but would be lost on
        // the way back.
        bool utf8;
    } cases[] = {
        {"plain ASCII", "Mare 2005.jpg", true},
        {"UTF-8", "Citt\xc3\xa0.jpg", true},
        {"UTF-8 replacement character on disk", "caf\xef\xbf\xbd.jpg", true},
        {"a byte order mark, which Qt's own decoding drops",
         "\xef\xbb\xbf"
         "a.jpg",
         false},
        {"four-byte UTF-8 whose low half looks like a kept byte", "\xf0\x9f\x92\x80.jpg", true},
        {"Latin-1", "Citt\xe0.jpg", false},
        {"Latin-1 beside the same text in UTF-8", "caf\xe9.jpg", false},
        {"overlong form", "\xc0\xaf.jpg", false},
        {"a surrogate written as UTF-8", "\xed\xa0\x80.jpg", false},
        {"above U+10FFFF", "\xf5\x80\x80\x80.jpg", false},
        {"sequence cut short", "a\xe2\x82", false},
        {"lone continuation byte", "\x80", false},
        {"valid four bytes, then a kept byte", "\xf0\x9f\x92\x80\x80", false},
    };
    // Collects the texts to show that no two of these byte names share one. "caf\xe9.jpg" and the
    // name with a real replacement character would, if bad bytes were simply decoded to U+FFFD.
    QSet<QString> texts;
    for (const auto &c : cases) {
        const QString text = pathFromNative(c.bytes);
        // The round trip has to be exact for each row. The hard one is F0 9F 92 80: in UTF-16 it
        // is D83D DC80, and its second half alone could be taken for a kept byte 80, so the
        // conversion has to look at the pair.
        EXPECT_EQ(nativePath(text), c.bytes) << c.why;
        if (c.utf8) {
            EXPECT_EQ(text, QString::fromUtf8(c.bytes)) << c.why;
        }
        EXPECT_FALSE(texts.contains(text)) << c.why << ": taken for another name";
        texts.insert(text);
    }
    // The form for display, which cannot be turned back: the byte E0 becomes U+FFFD. The whole
    // pair of the emoji in the next check is left alone, although its low half resembles a kept
    // byte.
    EXPECT_EQ(shownPath(pathFromNative("Citt\xe0.jpg")), QString::fromUtf8("Citt\xef\xbf\xbd.jpg"));
    EXPECT_EQ(shownPath(QString::fromUtf8("\xf0\x9f\x92\x80 Citt\xc3\xa0")),
              QString::fromUtf8("\xf0\x9f\x92\x80 Citt\xc3\xa0"));
}

// Names read from a folder lead back to their own files, also where they are not UTF-8.
TEST(NativePath, FilesAreFoundByTheNamesTheirFolderGives)
{
    TempTree dir;
    RealFileSystem fs;
    const QByteArray root = QFile::encodeName(dir.root);
    // The first two become files and the third a folder. The two file names would look alike on
    // screen, one with a byte that is not UTF-8 and one with a real U+FFFD, which is where a
    // mix-up would show.
    const QList<QByteArray> names = {"caf\xe9.jpg", "caf\xef\xbf\xbd.jpg", "Citt\xe0"};
    // Each file contains its own name in bytes, so the copies made below reveal which file they
    // came from.
    for (const QByteArray &name : names.mid(0, 2))
        writeNative(root + '/' + name, name);
    ASSERT_EQ(::mkdir((root + '/' + names[2]).constData(), 0755), 0);
    FolderListing listing;
    ASSERT_FALSE(fs.enumerate(dir.root, listing, {}));
    ASSERT_EQ(listing.fileCount(), 2);
    ASSERT_EQ(listing.folderCount(), 1);
    EXPECT_EQ(nativePath(listing.folder(0).toString()), names[2]);
    FolderListing inside;
    // Succeeds only if the text of the name turns back into the byte E0 on its way to the system;
    // any other spelling would be a folder that does not exist.
    EXPECT_FALSE(fs.enumerate(dir.root + u'/' + listing.folder(0).toString(), inside, {}))
        << "the folder is read under its own name";
    for (qsizetype i = 0; i < listing.fileCount(); ++i) {
        const QString name = listing.file(i).toString();
        const QString copy = dir.root + "/copia_" + name;
        ASSERT_FALSE(fs.copyFile(dir.root + u'/' + name, copy));
        // Reads the copy by its native path without RealFileSystem and compares it with the bytes
        // of the listed name, so opening the wrong one of the two sources is noticed even though
        // both copies succeed.
        EXPECT_EQ(readNative(nativePath(copy)), nativePath(name)) << "each name copies its own file";
    }
}

}  // namespace
}  // namespace gal::test
