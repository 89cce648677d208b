// The files around a site: the user's files at the site's names, kept aside rather than
// destroyed; write-protected files, also for the administrator; a listed page copied
// under its picture page's name; one build at a time into a folder, across processes.
#include "generation/site_lock.h"
#include "platform/site_record.h"
#include "tests/pictures.h"
#include "tests/scan_fixture.h"
#include "tests/site_fixture.h"
#include "tests/watchdog.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cstdlib>
#include <sys/stat.h>

namespace gal::test {
namespace {

QString summaryLine(SiteFixture &s) { return s.f.fakes.progress.view().line2; }

QStringList keptFiles(const QString &folder)
{
    QStringList kept;
    for (const QString &sub : {QString(), QStringLiteral("dir_0001/")})
        for (const QString &name : QDir(folder + sub).entryList({"*(utente*"}, QDir::Files | QDir::Hidden))
            kept.append(sub + name);
    return kept;
}

// Every file that the site would take the name of, whoever wrote it: the user's bytes stay,
// beside under a name of their own, and the summary tells it once.
TEST(SiteGuard, AUsersFileAtASiteNameKeepsItsBytesBeside)
{
    const struct Row {
        const char *what;
        const char *name;  // below the output folder
        const char *keptAs;
    } rows[] = {
        {"a resource image", "foto-1a.jpg", "foto-1a (utente).jpg"},
        {"a template", "piede.htm", "piede (utente).htm"},
        {"a copy", "dir_0001/img_001.txt", "dir_0001/img_001 (utente).txt"},
        {"a picture page", "dir_0001/img_002.htm", "dir_0001/img_002 (utente).htm"},
        {"a menu", "dir_0001/menu.htm", "dir_0001/menu (utente).htm"},
        {"a button image", "dir_0001/puls_sx3.jpg", "dir_0001/puls_sx3 (utente).jpg"},
        {"a preview", "dir_0001/img_002_anteprima.jpg", "dir_0001/img_002_anteprima (utente).jpg"},
    };
    for (const Row &row : rows) {
        const QString name = QString::fromUtf8(row.name);
        SiteFixture s;
        s.addFile("foto/a.txt");
        const QString picture = s.root() + "/foto/b.png";
        ASSERT_TRUE(writePicture(picture, {800, 600}));
        s.addEntry(picture);
        const QString out = s.root() + "/out/";
        QDir().mkpath(out + "dir_0001");
        writeFile(out + name, "del utente");
        // One that the site holds already under a name of its own keeps that one.
        if (name == "foto-1a.jpg")
            writeFile(out + "foto-1a (utente).jpg", "tenuto prima");
        s.build(out + "index.htm");
        const QString keptAs =
            name == "foto-1a.jpg" ? QStringLiteral("foto-1a (utente 2).jpg") : QString::fromUtf8(row.keptAs);
        EXPECT_EQ(readFile(out + keptAs), "del utente") << row.what;
        EXPECT_NE(readFile(out + name), "del utente") << row.what << ": the site has its file";
        EXPECT_EQ(summaryLine(s), "Tenuti a parte: 1 file (utente)") << row.what;
        EXPECT_EQ(s.f.fakes.messages.texts(), QStringList{"Visualizzo la pagina creata " + out + "index.htm (S/N) "})
            << row.what << ": no message but the offer";

        // The program's own files, as it left them, give way without a word.
        s.f.fakes.messages.shown.clear();
        s.build(out + "index.htm");
        EXPECT_EQ(summaryLine(s), "") << row.what;
        EXPECT_EQ(keptFiles(out).size(), name == "foto-1a.jpg" ? 2 : 1) << row.what << keptFiles(out).join(", ");
    }
}

// A site made before there was a record, or copied elsewhere: its files are the program's
// by their bytes, and none is kept aside; a file changed since is the user's.
TEST(SiteGuard, FilesWithTheProgramsBytesAreItsOwnWithoutARecord)
{
    SiteFixture s;
    s.addFile("foto/a.txt");
    s.addFile("foto/b.txt");
    const QString out = s.root() + "/out/";
    QDir().mkpath(out);
    s.build(out + "index.htm");
    ASSERT_TRUE(QFile::remove(out + SiteRecord::fileName()));
    writeFile(out + "dir_0001/img_002.txt", "cambiato dal utente");
    s.f.fakes.messages.shown.clear();
    s.build(out + "index.htm");
    EXPECT_EQ(keptFiles(out), QStringList{"dir_0001/img_002 (utente).txt"});
    EXPECT_EQ(summaryLine(s), "Tenuti a parte: 1 file (utente)");
    EXPECT_TRUE(QFileInfo::exists(out + SiteRecord::fileName()));
}

// A build killed before it saved its record: each file it wrote is in the record's file
// already, and the next build replaces it without keeping it aside.
TEST(SiteGuard, TheFilesOfAKilledBuildAreRecorded)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    writeFile(folder + "dir_0001/img_001.htm", "pagina scritta");
    {
        SiteRecord record(folder);
        record.wrote(folder + "dir_0001/img_001.htm");
        // No save: the program is killed here.
    }
    SiteRecord next(folder);
    EXPECT_FALSE(next.makeWay(folder + "dir_0001/img_001.htm", SiteRecord::sameAs("altra pagina")));
    EXPECT_TRUE(next.keptAside().isEmpty());
    EXPECT_EQ(readFile(folder + "dir_0001/img_001.htm"), "pagina scritta") << "makeWay itself writes nothing";
    // A file it did not write is the user's.
    writeFile(folder + "dir_0001/img_002.htm", "del utente");
    EXPECT_FALSE(next.makeWay(folder + "dir_0001/img_002.htm", SiteRecord::sameAs("altra pagina")));
    EXPECT_EQ(next.keptAside(), QStringList{folder + "dir_0001/img_002 (utente).htm"});
    EXPECT_EQ(readFile(folder + "dir_0001/img_002 (utente).htm"), "del utente");
}

// The fallback folder below the home folder, where files of the user's may lie too.
TEST(SiteGuard, TheHomeFallbackKeepsTheUsersFiles)
{
    SiteFixture s;
    s.addFile("foto/a.jpg", "la foto");
    const QString out = s.root() + "/out/";
    QDir().mkpath(out);
    s.f.fakes.fs.fail(FaultyFileSystem::Create, out + "index.htm", err::PathNotFound, 1);
    const QString home = s.f.home.path() + "/Galventorium/";
    writeFile(home + "pulsante.jpg", "il mio pulsante");
    writeFile(home + "dir_0001/img_001.jpg", "la mia foto");
    s.build(out + "index.htm");
    EXPECT_EQ(readFile(home + "pulsante (utente).jpg"), "il mio pulsante");
    EXPECT_EQ(readFile(home + "dir_0001/img_001 (utente).jpg"), "la mia foto");
    EXPECT_EQ(readFile(home + "dir_0001/img_001.jpg"), "la foto");
    EXPECT_EQ(summaryLine(s), "Tenuti a parte: 2 files (utente)");
    EXPECT_TRUE(QFileInfo::exists(home + SiteRecord::fileName())) << "the record follows the page";
}

// No write bit for anyone: not replaced, whoever runs the program (CI runs as root, who may
// write anything), and reported as a failed copy is.
TEST(SiteGuard, AWriteProtectedFileIsNeverReplaced)
{
    SiteFixture s;
    s.addFile("foto/a.txt", "nuovo");
    const QString out = s.root() + "/out/";
    for (const QString &name : {QStringLiteral("dir_0001/img_001.txt"), QStringLiteral("foto-1a.jpg")}) {
        writeFile(out + name, "protetto");
        ASSERT_EQ(::chmod(QFile::encodeName(out + name).constData(), 0444), 0);
    }
    s.build(out + "index.htm");
    for (const QString &name : {QStringLiteral("dir_0001/img_001.txt"), QStringLiteral("foto-1a.jpg")}) {
        EXPECT_EQ(readFile(out + name), "protetto") << name;
        EXPECT_FALSE(QFileInfo::exists(keptName(out + name, 1))) << name << ": not moved either";
    }
    const QStringList texts = s.f.fakes.messages.texts();
    ASSERT_GE(texts.size(), 2);
    EXPECT_TRUE(texts[0].startsWith("Errore nella copia delle immagini ERR= 75")) << texts[0];
    EXPECT_TRUE(texts[1].startsWith("Errore nella copia delle risorse ERR= 75")) << texts[1];
}

// The same over a site that a build made: its copy, write-protected since, holds the bytes
// of its source, and a rebuild reports it as a full build does instead of keeping it, for
// the administrator as for any user.
TEST(SiteGuard, ARebuildReportsAWriteProtectedCopyAsAFullBuildDoes)
{
    SiteFixture s;
    s.addFile("foto/a.txt", "nuovo");
    const QString out = s.root() + "/out/";
    QDir().mkpath(out);
    s.build(out + "index.htm");
    const QString copy = out + "dir_0001/img_001.txt";
    ASSERT_EQ(readFile(copy), "nuovo");
    ASSERT_EQ(::chmod(QFile::encodeName(copy).constData(), 0444), 0);
    s.f.fakes.messages.clear();
    s.f.fakes.messages.defaultAnswer = true;  // the page is replaced; the viewer is a fake
    s.build(out + "index.htm");
    EXPECT_EQ(readFile(copy), "nuovo");
    const QStringList texts = s.f.fakes.messages.texts();
    const QStringList failures = texts.filter("Errore");
    EXPECT_TRUE(failures.size() == 1 && failures[0].startsWith("Errore nella copia delle immagini ERR= 75"))
        << texts.join(u'|').toStdString();
}

// A listed page whose copy takes its picture page's name: the copy is the page, and the
// menu's link leads to it.
TEST(SiteGuard, AListedPageCopiedUnderItsPicturePagesNameIsThePage)
{
    SiteFixture s;
    s.addFile("foto/pagina.htm", "<html>la mia pagina</html>");
    s.addFile("foto/b.txt");
    const QString out = s.root() + "/out/";
    QDir().mkpath(out);
    s.build(out + "index.htm");
    EXPECT_EQ(readFile(out + "dir_0001/img_001.htm"), "<html>la mia pagina</html>");
    EXPECT_TRUE(readFile(out + "dir_0001/menu.htm").contains("img_001.htm"));
    EXPECT_TRUE(QFileInfo::exists(out + "dir_0001/img_002.htm")) << "the next file has its page";
    EXPECT_EQ(keptFiles(out), QStringList());
    EXPECT_EQ(summaryLine(s), "");
}

// What a killed build left beside the page and in the album folders goes with the next
// build; hidden files of the user's stay.
TEST(SiteGuard, TheTemporaryFilesOfAKilledBuildGo)
{
    SiteFixture s;
    s.addFile("foto/a.txt");
    const QString out = s.root() + "/out/";
    const QStringList leftovers = {".index.htm.5x2kq01.tmp", "dir_0001/.img_001_anteprima.jpg.part-1f2e3d",
                                   "DIR_0002/.immagini.js.part-a0", ".galventorium-sito.part-4242"};
    const QStringList users = {".mio.tmp", ".nascosto", "dir_0001/.part-di-me", "altra/.x.y.tmp"};
    for (const QString &name : leftovers + users)
        writeFile(out + name, "x");
    s.build(out + "index.htm");
    for (const QString &name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(out + name)) << name;
    for (const QString &name : users)
        EXPECT_TRUE(QFileInfo::exists(out + name)) << name;
}

// A scan of a folder that holds a site: the copies and the pages are listed, as any file;
// the web images, which the program made beyond them, are not.
TEST(SiteGuard, TheScanPassesOverTheSitesWebImages)
{
    SiteFixture s;
    for (const char *name : {"foto/a.jpg", "foto/b.jpg"}) {
        ASSERT_TRUE(writePicture(s.root() + u'/' + QString::fromUtf8(name), {2400, 1800}));
        s.addEntry(s.root() + u'/' + QString::fromUtf8(name));
    }
    const QString out = s.root() + "/out/";
    QDir().mkpath(out);
    s.build(out + "index.htm");
    ASSERT_TRUE(QFileInfo::exists(out + "dir_0001/img_001_anteprima.jpg"));
    ASSERT_TRUE(QFileInfo::exists(out + "dir_0001/img_002_schermo.jpg"));

    s.f.click("Command2");  // a new list
    QStringList listed = scan(s.f, out, "jpg");
    for (QString &entry : listed)
        entry = entry.mid(out.size());
    EXPECT_EQ(listed.filter("dir_0001/img_"), (QStringList{"dir_0001/img_001.jpg", "dir_0001/img_002.jpg"}));
    EXPECT_TRUE(listed.contains("dir_0001/puls_sx3.jpg")) << "the Parts' files are listed";
    EXPECT_TRUE(listed.contains("foto-1a.jpg"));

    // A site of the site, from that list.
    s.f.fakes.messages.shown.clear();
    QDir().mkpath(s.root() + "/altro");
    s.build(s.root() + "/altro/index.htm");
    EXPECT_EQ(s.f.fakes.messages.texts().filter("ERR="), QStringList());
}

// An exFAT file system, as on a camera card or a stick, through FUSE over a loop device: it
// needs the administrator, /dev/fuse and a free loop device, else the test says why it
// skips.
struct ExfatMount {
    QTemporaryDir dir;
    QString image = dir.path() + "/card.img";
    QString mountPoint = dir.path() + "/card";
    QString device;
    bool mounted = false;
    QString whyNot;

    ExfatMount()
    {
        QDir().mkpath(mountPoint);
        const auto run = [](const QString &command) {
            return std::system(QFile::encodeName(command + " >/dev/null 2>&1").constData()) == 0;
        };
        if (!run("truncate -s 64M '" + image + "'") || !run("mkfs.exfat '" + image + "'")) {
            whyNot = "mkfs.exfat (exfatprogs) cannot make an exFAT image";
            return;
        }
        QProcess losetup;
        losetup.start("losetup", {"-f", "--show", image});
        if (!losetup.waitForFinished() || losetup.exitCode() != 0) {
            whyNot = "no loop device for the image (losetup: "
                + QString::fromLocal8Bit(losetup.readAllStandardError()).trimmed() + ")";
            return;
        }
        device = QString::fromLocal8Bit(losetup.readAllStandardOutput()).trimmed();
        if (!run("mount.exfat-fuse '" + device + "' '" + mountPoint + "'")) {
            whyNot = "mount.exfat-fuse (exfat-fuse) cannot mount it here";
            return;
        }
        mounted = true;
    }
    ~ExfatMount()
    {
        // The build made the output folder current: the mount is busy until we leave it.
        QDir::setCurrent(dir.path());
        if (mounted)
            std::system(QFile::encodeName("fusermount3 -u '" + mountPoint + "' >/dev/null 2>&1 || umount -l '"
                                          + mountPoint + "' >/dev/null 2>&1")
                            .constData());
        if (!device.isEmpty())
            std::system(QFile::encodeName("losetup -d '" + device + "' >/dev/null 2>&1").constData());
    }
};

// On a file system without letter case, an upper-case build over a lower-case one: the
// folders and files take the chosen case, as the pages' links name them.
TEST(SiteGuard, WithoutLetterCaseTheSiteStillTakesTheChosenCase)
{
    ExfatMount card;
    if (!card.mounted)
        GTEST_SKIP() << "no exFAT here: " << card.whyNot.toStdString();
    SiteFixture s;
    s.addFile("foto/a.txt");
    s.addFile("foto/b.txt");
    const QString out = card.mountPoint + u'/';
    s.build(out + "index.htm");
    ASSERT_TRUE(QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot).contains("dir_0001"));
    s.upperCase();
    s.f.fakes.messages.shown.clear();
    s.f.fakes.messages.answers << true;  // the page is there already
    s.build(out + "index.htm");
    EXPECT_EQ(QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"DIR_0001"});
    const QStringList files = QDir(out + "DIR_0001").entryList(QDir::Files);
    EXPECT_TRUE(files.contains("IMG_001.TXT") && files.contains("MENU.HTM") && files.contains("IMG_002.HTM"))
        << files.join(", ").toStdString();
    EXPECT_EQ(files.filter("(utente"), QStringList()) << "the program's files are its own in any case";
    EXPECT_TRUE(readFile(out + "INDEX.HTM").contains("\"DIR_0001/MENU.HTM\""));
}

// Two builds into one folder: the second, in another process, is refused at once and
// writes nothing; a lock whose holder was killed blocks nothing.
TEST(SiteGuard, OneBuildAtATimeIntoAFolder)
{
    SiteFixture s;
    const QString out = s.root() + "/out/";
    QDir().mkpath(out);
    const QString other = s.root() + "/altra/x.txt";
    writeFile(other, "altro");
    for (int i = 1; i <= 3; ++i)
        s.addFile(QStringLiteral("foto/f%1.txt").arg(i));
    QString secondOutput;
    int secondExit = -1;
    bool asked = false;
    s.f.fakes.progress.onReport = [&](const QString &report) {
        if (asked || !report.startsWith("buildCopying"))
            return;
        asked = true;
        QProcess second;
        second.start(GAL_BUILD_SITE, {"--program", s.program(), "--page", out + "index.htm", other});
        ASSERT_TRUE(second.waitForFinished(60000));
        secondExit = second.exitCode();
        secondOutput = QString::fromLocal8Bit(second.readAllStandardError());
    };
    s.build(out + "index.htm");
    EXPECT_EQ(secondExit, 1);
    EXPECT_TRUE(secondOutput.contains("message: Nella cartella di output " + out
                                      + " e' gia' in corso un'altra Creazione INDEX.HTM !!!"))
        << secondOutput;
    // The first build's site, and nothing of the second.
    EXPECT_EQ(QDir(out + "dir_0001").entryList({"img_*.txt"}, QDir::Files),
              (QStringList{"img_001.txt", "img_002.txt", "img_003.txt"}));
    EXPECT_EQ(readFile(out + "dir_0001/img_001.txt"), "data of foto/f1.txt");

    // A holder killed while it held the lock.
    QProcess holder;
    holder.start("sh", {"-c", "exec 9>>\"$0\" && flock 9 && exec sleep 60", out + SiteLock::fileName()});
    ASSERT_TRUE(holder.waitForStarted());
    Watchdog watchdog(std::chrono::seconds(60), "the lock of a live holder");
    while (!SiteLock(out).taken())
        QThread::msleep(10);
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished());
    QProcess third;
    third.start(GAL_BUILD_SITE, {"--program", s.program(), "--page", out + "altro.htm", other});
    ASSERT_TRUE(third.waitForFinished(60000));
    EXPECT_EQ(third.exitCode(), 0) << third.readAllStandardError().toStdString();
    EXPECT_EQ(readFile(out + "dir_0001/img_001.txt"), "altro");
}

}  // namespace
}  // namespace gal::test
