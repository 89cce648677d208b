// Hostile but ordinary folders through the real window: renamed photos, pipes, links,
// hard-link backups, a large video, relative boxes, names from an old disc. Each case
// compares the user's files (names, inodes, bytes) before and after, and runs under a
// watchdog, so that a build that hangs fails the test instead of holding it.
#include "platform/native_path.h"
#include "tests/site_fixture.h"
#include "tests/watchdog.h"

#include <QAbstractItemView>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace gal::test {
namespace {

using namespace std::chrono_literals;

QByteArray nat(const QString &path) { return nativePath(path); }

void collect(const QByteArray &root, const QByteArray &relative, QByteArrayList &out)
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
        const QByteArray rel = relative + '/' + name;
        struct stat st;
        if (::lstat((root + rel).constData(), &st) != 0)
            continue;
        QByteArray line = rel + " inode " + QByteArray::number(quint64(st.st_ino)) + ' ';
        if (S_ISREG(st.st_mode)) {
            // A large file by its size and the blocks it takes; reading it whole would take long.
            line += st.st_size > (64 << 20) ? "size " + QByteArray::number(qint64(st.st_size)) + " blocks "
                    + QByteArray::number(qint64(st.st_blocks))
                                            : "bytes " + readNative(root + rel);
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = ::readlink((root + rel).constData(), target, sizeof target);
            line += "link " + QByteArray(target, n > 0 ? int(n) : 0);
        } else if (S_ISFIFO(st.st_mode)) {
            line += "pipe";
        } else if (S_ISDIR(st.st_mode)) {
            line += "folder";
        }
        out.append(line);
        if (S_ISDIR(st.st_mode))
            collect(root, rel, out);
    }
}

// Every entry below a folder: its path, inode and bytes (a link by its target).
QByteArrayList treeState(const QString &root)
{
    QByteArrayList out;
    collect(nat(root), QByteArray(), out);
    std::sort(out.begin(), out.end());
    return out;
}

// The lines of a state whose path contains a text.
QByteArrayList containing(const QByteArrayList &state, const QByteArray &text)
{
    QByteArrayList out;
    for (const QByteArray &line : state)
        if (line.left(line.indexOf(" inode ")).contains(text))
            out.append(line);
    return out;
}

// The state before with the given renames of paths (from, to), as a build may make them.
QByteArrayList renamed(QByteArrayList state, const QList<QPair<QByteArray, QByteArray>> &renames)
{
    for (QByteArray &line : state)
        for (const auto &[from, to] : renames)
            if (line.startsWith(from + ' '))
                line = to + line.mid(from.size());
    std::sort(state.begin(), state.end());
    return state;
}

struct FileIdentity {
    quint64 inode = 0;
    QByteArray bytes;
};

FileIdentity identity(const QString &path)
{
    struct stat st;
    if (::lstat(nat(path).constData(), &st) != 0)
        return {};
    return {quint64(st.st_ino), readNative(nat(path))};
}

// The path below a folder whose entry is the given inode, or "" when none is.
QString pathOfInode(const QString &folder, quint64 inode)
{
    for (const QByteArray &line : treeState(folder))
        if (line.contains(" inode " + QByteArray::number(inode) + ' '))
            return (folder.endsWith(u'/') ? folder.chopped(1) : folder)
                + pathFromNative(line.left(line.indexOf(" inode ")));
    return QString();
}

void makePipe(const QString &path)
{
    QFile::remove(path);
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_EQ(::mkfifo(nat(path).constData(), 0644), 0) << path.toStdString();
}

int run(const QString &program, const QStringList &arguments) { return QProcess::execute(program, arguments); }

QString msgA(const QString &number, const QString &source, const QString &destination)
{
    return "Errore nella copia delle immagini ERR=" + number + "\r\rCopia " + source + u' ' + destination;
}

const QString notRegular = QStringLiteral(" 75 - Errore di accesso al percorso/file");

// A photo that an earlier build renamed stays the user's in every later build, whatever
// the answers and the case of each build.
TEST(UserFiles, ARenamedListedFileIsProtectedInEveryLaterBuild)
{
    struct Build {
        bool upper;
        bool replacePage;  // the answer to the existing-page question
    };
    const QList<Build> builds = {{false, true}, {false, false}, {false, true}, {true, true},
                                 {true, false}, {false, false}, {false, true}};
    const struct {
        const char *why;
        QString listed;  // below the output folder, which holds the page
    } cases[] = {
        {"named like a resource copy", "Foto-1A.JPG"},
        {"named like a button image of the first album folder", "dir_0001/Puls_SX3.JPG"},
        {"named like a picture page of the first album folder", "dir_0001/Img_002.Htm"},
        {"named like a menu", "dir_0001/Menu.Htm"},
    };
    for (const auto &c : cases) {
        Watchdog watchdog(60s, c.why);
        SiteFixture s;
        const QString out = s.root() + "/sito/";
        const QString photo = s.addFile(QStringLiteral("sito/") + c.listed, "the user's own photo");
        s.addFile("sito/Mare.JPG", "another photo");
        const FileIdentity mine = identity(photo);
        for (int i = 0; i < builds.size(); ++i) {
            if (builds[i].upper != s.f.window->controls().upperCase())
                s.f.click(builds[i].upper ? "Option1" : "Option2");
            s.f.fakes.messages.clear();
            s.f.fakes.messages.defaultAnswer = false;  // no viewer
            s.f.fakes.messages.answers.enqueue(builds[i].replacePage);
            s.build(out + "index.htm");
            const QString now = pathOfInode(out, mine.inode);
            ASSERT_FALSE(now.isEmpty()) << c.why << ", build " << i + 1 << ": the photo is gone";
            EXPECT_EQ(now.toLower(), photo.toLower()) << c.why << ": only its letter case may change";
            EXPECT_EQ(identity(now).bytes, mine.bytes) << c.why << ", build " << i + 1;
        }
    }
}

// A pipe where the build reads or writes a file ends in the failure the window reports
// for that kind of file, and the build goes on to its end.
TEST(UserFiles, NothingThatIsNotARegularFileHoldsTheBuild)
{
    struct Case {
        const char *why;
        std::function<void(SiteFixture &, const QString &out)> setup;
        // The boxes shown, with {root}, {out}, {program} and {home} for the folders.
        QStringList messages;
        QString pipe;  // the pipe, from the work folder, "{program}" for the program folder
    };
    const QString cd = "Errore in registrazione Elenco (forse e' un CD-ROM) {out}index.htm\r\rTento di registrare sul "
                       "disco C: \r\r ERR="
        + notRegular;
    const Case cases[] = {
        {"a listed file replaced by a pipe after the scan",
         [](SiteFixture &s, const QString &) { makePipe(s.root() + "/foto/b.jpg"); },
         {msgA(notRegular, "{root}/foto/b.jpg", "{out}dir_0001/img_002.jpg")},
         "foto/b.jpg"},
        {"a pipe at the page's name",
         [](SiteFixture &, const QString &out) { makePipe(out + "index.htm"); },
         {cd,
          "Errore in registrazione Elenco (non esiste stessa cartella) {home}{out}index.htm\r\rTento di registrare "
          "sul disco con il nome C:\\index.htm \r\r ERR= 76 - Percorso non trovato"},
         "sito/index.htm"},
        {"a pipe at an album copy's name",
         [](SiteFixture &, const QString &out) { makePipe(out + "dir_0001/img_001.jpg"); },
         {msgA(notRegular, "{root}/foto/a.jpg", "{out}dir_0001/img_001.jpg"),
          msgA(notRegular, "{root}/foto/b.jpg", "{out}dir_0001/img_001.jpg"),
          msgA(notRegular, "{root}/foto/c.jpg", "{out}dir_0001/img_001.jpg")},
         "sito/dir_0001/img_001.jpg"},
        {"a pipe at a picture page's name",
         [](SiteFixture &, const QString &out) { makePipe(out + "dir_0001/img_002.htm"); },
         {"Errore nella copia singoli HTML ERR=" + notRegular
          + "\r\rCopia {program}/galventorium_default/dir_0001/"
            "img_002.htm {out}dir_0001/img_002.htm"},
         "sito/dir_0001/img_002.htm"},
        {"a pipe at a menu's name",
         [](SiteFixture &, const QString &out) { makePipe(out + "dir_0001/menu.htm"); },
         {"Errore nella copia del menu HTML ERR=" + notRegular + "\r\rCopia {program}/menu.htm {out}dir_0001/menu.htm"},
         "sito/dir_0001/menu.htm"},
        {"a pipe at a resource copy's name",
         [](SiteFixture &, const QString &out) { makePipe(out + "pulsante.jpg"); },
         {"Errore nella copia delle risorse ERR=" + notRegular + "\r\rCopia {program}/pulsante.jpg {out}pulsante.jpg"},
         "sito/pulsante.jpg"},
        {"a pipe for the menu template",
         [](SiteFixture &s, const QString &) {
             makePipe(s.program() + "/MENU.HTM");
             makePipe(s.program() + "/menu.htm");
         },
         {"Manca il file MENU.HTM, continuo ?\r\r{program}/MENU.HTM"},
         "{program}/menu.htm"},
        {"a pipe for a button image",
         [](SiteFixture &s, const QString &) { makePipe(s.program() + "/puls_sx3.jpg"); },
         {"Errore nella copia dell'immagine puls_sx3.jpg\r\nERR=" + notRegular
          + "\r\rCopia {program}/puls_sx3.jpg {out}dir_0001/puls_sx3.jpg"},
         "{program}/puls_sx3.jpg"},
        {"a pipe for a resource image",
         [](SiteFixture &s, const QString &) { makePipe(s.program() + "/pulsante.jpg"); },
         {},
         "{program}/pulsante.jpg"},
    };
    for (const Case &c : cases) {
        Watchdog watchdog(20s, c.why);
        SiteFixture s;
        for (const QString &name : QStringList{"foto/a.jpg", "foto/b.jpg", "foto/c.jpg"})
            s.addFile(name);
        const QString out = s.root() + "/sito/";
        QDir().mkpath(out + "dir_0001");
        c.setup(s, out);
        const QByteArrayList before = treeState(s.root() + "/foto");
        s.f.fakes.messages.defaultAnswer = true;
        s.build(out + "index.htm");

        auto fill = [&](QString text) {
            return text.replace("{root}", s.root())
                .replace("{out}", out)
                .replace("{program}", s.program())
                .replace("{home}", s.f.home.path() + "/Galventorium");
        };
        QStringList expected;
        for (const QString &m : c.messages)
            expected.append(fill(m));
        QStringList shown = s.f.fakes.messages.texts();
        ASSERT_FALSE(shown.isEmpty()) << c.why;
        EXPECT_TRUE(shown.takeLast().startsWith("Visualizzo la pagina creata "))
            << c.why << ": the build reached its end";
        EXPECT_EQ(shown, expected) << c.why;
        EXPECT_EQ(treeState(s.root() + "/foto"), before) << c.why;
        const QString pipe = c.pipe.startsWith("{") ? fill(c.pipe) : s.root() + u'/' + c.pipe;
        struct stat st;
        EXPECT_TRUE(::lstat(nat(pipe).constData(), &st) == 0 && S_ISFIFO(st.st_mode))
            << c.why << ": the pipe is still there";
    }
}

// A copy that takes long leaves the window handling its events at the usual
// rate, and F I N E cancels it at once: the partial copy goes, the source stays.
TEST(UserFiles, TheWindowLivesThroughALargeCopy)
{
    Watchdog watchdog(60s, "a build of a large video ended with F I N E");
    SiteFixture s;
    const QString video = s.root() + "/video/Vacanze.AVI";
    QDir().mkpath(QFileInfo(video).path());
    {
        const int fd = ::open(nat(video).constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, qint64(4) << 30), 0);  // 4 GB, all of it a hole
        ::close(fd);
    }
    s.addEntry(video);
    s.addFile("video/dopo.jpg");
    const QByteArrayList before = treeState(s.root() + "/video");
    const QString out = s.root() + "/sito/";
    QDir().mkpath(out);
    const QString copy = out + "dir_0001/img_001.avi";

    QList<qint64> whileCopying;  // when events were handled with the copy under way
    QElapsedTimer clock;
    clock.start();
    qint64 clicked = -1;
    s.f.fakes.events.hook = [&] {
        if (clicked >= 0 || !QFileInfo::exists(copy))
            return;
        whileCopying.append(clock.elapsed());
        if (whileCopying.size() == 5) {
            clicked = clock.elapsed();
            s.f.click("cmdFINE");
        }
    };
    s.f.fakes.messages.defaultAnswer = false;
    s.build(out + "index.htm");
    const qint64 ended = clock.elapsed();

    ASSERT_EQ(whileCopying.size(), 5) << "the window handled no events during the copy";
    // Every 20 ms or so; the bounds leave room for a busy machine, a window that waits on
    // the copy misses them by seconds.
    for (int i = 1; i < whileCopying.size(); ++i)
        EXPECT_LT(whileCopying[i] - whileCopying[i - 1], 500) << "events are handled while the copy runs";
    EXPECT_LT(ended - clicked, 1500) << "F I N E takes effect at once";
    EXPECT_FALSE(QFileInfo::exists(copy)) << "the partial copy is removed";
    EXPECT_FALSE(QFileInfo::exists(out + "dir_0001/img_002.jpg")) << "nothing after it is copied";
    EXPECT_TRUE(s.f.fakes.messages.texts().isEmpty()) << "no failure is told for a copy the user ended";
    EXPECT_EQ(fileLines(out + "index.htm").last(), "</HTML>") << "the page is closed whole";
    EXPECT_EQ(treeState(s.root() + "/video"), renamed(before, {{"/Vacanze.AVI", "/vacanze.avi"}}));
}

// A rebuild over last week's site replaces entries, never writes through them.
TEST(UserFiles, NoWriteLeavesTheOutputFolderThroughALink)
{
    struct Case {
        const char *why;
        // Turns last week's site into the hostile one; may make files below "altrove".
        std::function<void(SiteFixture &, const QString &out)> setup;
        QString regular;  // what must be a regular file of our own after the rebuild
    };
    auto linkTo = [](const QString &target, const QString &name, const QByteArray &bytes) {
        writeFile(target, bytes);
        QFile::remove(name);
        ASSERT_EQ(run("ln", {"-s", target, name}), 0);
    };
    const Case cases[] = {
        {"a picture page that is a link to a file elsewhere",
         [&](SiteFixture &s, const QString &out) {
             linkTo(s.root() + "/altrove/pagina.htm", out + "dir_0001/img_001.htm", "someone else's page");
         },
         "dir_0001/img_001.htm"},
        {"a menu that is a link",
         [&](SiteFixture &s, const QString &out) {
             linkTo(s.root() + "/altrove/menu.htm", out + "dir_0001/menu.htm", "someone else's menu");
         },
         "dir_0001/menu.htm"},
        {"an album copy that is a link",
         [&](SiteFixture &s, const QString &out) {
             linkTo(s.root() + "/altrove/foto.jpg", out + "dir_0001/img_002.jpg", "someone else's photo");
         },
         "dir_0001/img_002.jpg"},
        {"the page that is a link",
         [&](SiteFixture &s, const QString &out) {
             linkTo(s.root() + "/altrove/index.htm", out + "index.htm", "someone else's index");
         },
         "index.htm"},
        {"a resource copy that is a link",
         [&](SiteFixture &s, const QString &out) {
             linkTo(s.root() + "/altrove/pulsante.jpg", out + "pulsante.jpg", "someone else's button");
         },
         "pulsante.jpg"},
        {"an album folder that is a link to another folder",
         [&](SiteFixture &s, const QString &out) {
             writeFile(s.root() + "/altrove/cartella/img_001.jpg", "someone else's photo");
             writeFile(s.root() + "/altrove/cartella/menu.htm", "someone else's menu");
             QDir(out + "dir_0001").removeRecursively();
             ASSERT_EQ(run("ln", {"-s", s.root() + "/altrove/cartella", out + "dir_0001"}), 0);
         },
         "dir_0001/img_001.jpg"},
        {"a hard-link backup of last week's site",
         [&](SiteFixture &s, const QString &out) {
             QDir().mkpath(s.root() + "/altrove");
             ASSERT_EQ(run("cp", {"-al", out, s.root() + "/altrove/copia"}), 0);
             writeFile(s.root() + "/foto/a.jpg", "this week's photo");
         },
         "dir_0001/img_001.jpg"},
    };
    for (const Case &c : cases) {
        Watchdog watchdog(20s, c.why);
        SiteFixture s;
        s.addFile("foto/a.jpg");
        s.addFile("foto/b.jpg");
        const QString out = s.root() + "/sito/";
        QDir().mkpath(out);
        s.f.fakes.messages.defaultAnswer = false;
        s.build(out + "index.htm");  // last week's site
        c.setup(s, out);
        const QByteArrayList elsewhere = treeState(s.root() + "/altrove");
        const QByteArrayList photos = treeState(s.root() + "/foto");
        ASSERT_FALSE(elsewhere.isEmpty()) << c.why;

        s.f.fakes.messages.clear();
        s.f.fakes.messages.answers = QQueue<bool>{{true, false}};  // replace the page, no viewer
        s.build(out + "index.htm");
        EXPECT_EQ(s.f.fakes.messages.texts().size(), 2)
            << c.why << ": " << s.f.fakes.messages.texts().join(" | ").toStdString();
        EXPECT_EQ(treeState(s.root() + "/altrove"), elsewhere) << c.why << ": written through";
        EXPECT_EQ(treeState(s.root() + "/foto"), photos) << c.why;
        const QFileInfo ours(out + c.regular);
        EXPECT_TRUE(ours.isFile() && !ours.isSymLink() && !QFileInfo(ours.path()).isSymLink()) << c.why;
        EXPECT_EQ(readFile(out + "dir_0001/img_001.jpg"), readFile(s.root() + "/foto/a.jpg")) << c.why;
        EXPECT_EQ(fileLines(out + "index.htm").last(), "</HTML>") << c.why;
    }
}

// The page is put in place whole or not at all.
TEST(UserFiles, AFailedBuildLeavesLastWeeksPageWhole)
{
    Watchdog watchdog(20s, "a build whose page cannot be written");
    SiteFixture s;
    s.addFile("foto/a.jpg");
    const QString out = s.root() + "/sito/";
    QDir().mkpath(out);
    s.f.fakes.messages.defaultAnswer = false;
    s.build(out + "index.htm");
    const QByteArray lastWeek = readFile(out + "index.htm");
    ASSERT_TRUE(lastWeek.startsWith("<HTML>"));

    s.f.fakes.fs.fail(FaultyFileSystem::Write, out + "index.htm", err::DiskFull);
    s.f.fakes.messages.answers = QQueue<bool>{{true}};
    s.build(out + "index.htm");
    EXPECT_EQ(readFile(out + "index.htm"), lastWeek);
    EXPECT_EQ(QDir(out).entryList(QDir::Hidden | QDir::Files).filter(".tmp"), QStringList());
}

// The boxes read relative folders against the folder current when they are read.
TEST(UserFiles, RelativeFoldersMeanWhatTheyMeantWhenTyped)
{
    const struct {
        const char *why;
        QString input;
        QString output;
    } cases[] = {
        {"plain relative folders", "foto", "sito/index.htm"},
        {"with ./ in front", "./foto/", "./sito/index.htm"},
        {"the input folder with its pattern", "foto/*.*", "sito/index.htm"},
    };
    for (const auto &c : cases) {
        Watchdog watchdog(20s, c.why);
        SiteFixture s;
        const QString here = s.root() + "/qui";
        writeFile(here + "/foto/Mare.JPG", "the user's photo");
        writeFile(here + "/foto/Neve.JPG", "another photo");
        // The same relative names below the output folder, which the build makes current.
        writeFile(here + "/sito/foto/Mare.JPG", "a different file of the same relative name");
        const QByteArrayList before = treeState(here);
        ASSERT_TRUE(QDir::setCurrent(here));

        s.f.window->controls().setText(TextBox::txtPATH_RICERCA, c.input);
        s.f.window->controls().setText(TextBox::txtESTENSIONE, "jpg");
        s.f.click("cmdCONFERMA");
        EXPECT_EQ(s.f.list(), QStringList({here + "/foto/Mare.JPG", here + "/foto/Neve.JPG"})) << c.why;
        s.f.fakes.messages.clear();
        s.f.fakes.messages.defaultAnswer = false;
        s.build(c.output);
        EXPECT_EQ(s.f.fakes.messages.texts(),
                  QStringList{"Visualizzo la pagina creata " + here + "/sito/index.htm (S/N) "})
            << c.why;
        EXPECT_EQ(readFile(here + "/sito/dir_0001/img_001.jpg"), "the user's photo") << c.why;
        EXPECT_EQ(readFile(here + "/sito/dir_0001/img_002.jpg"), "another photo") << c.why;
        EXPECT_FALSE(QFileInfo::exists(s.f.home.path() + "/index.htm")) << c.why << ": no recovery below home";
        // The listed files renamed in letter case; the file of the same relative name below
        // the output folder neither renamed nor published.
        EXPECT_EQ(containing(treeState(here), "/foto/"),
                  renamed(containing(before, "/foto/"),
                          {{"/foto/Mare.JPG", "/foto/mare.jpg"}, {"/foto/Neve.JPG", "/foto/neve.jpg"}}))
            << c.why;
        QDir::setCurrent(QDir::tempPath());
    }
}

// Names that are not UTF-8 are listed, copied and linked as the bytes they are.
TEST(UserFiles, NamesThatAreNotUtf8TravelAsBytes)
{
    Watchdog watchdog(20s, "a build of names from an old disc");
    SiteFixture s;
    TempTree tree;
    const QByteArray root = nat(tree.root);
    ASSERT_EQ(::mkdir((root + "/foto").constData(), 0755), 0);
    ASSERT_EQ(::mkdir((root + "/foto/Album\xe8").constData(), 0755), 0);
    const QList<QByteArray> photos = {"/foto/Citt\xe0.jpg", "/foto/caf\xe9.jpg", "/foto/caf\xef\xbf\xbd.jpg",
                                      "/foto/Album\xe8/Lag\xf2.jpg"};
    for (const QByteArray &p : photos)
        writeNative(root + p, "the bytes of " + p);
    writeNative(root + "/foto/Canzone\xe0.mp3", "a song");
    const QByteArrayList before = treeState(tree.root);

    s.f.window->controls().setText(TextBox::txtPATH_RICERCA, tree.root + "/foto");
    s.f.window->controls().setText(TextBox::txtESTENSIONE, "jpg");
    s.f.click("cmdCONFERMA");
    s.f.window->controls().setText(TextBox::txtESTENSIONE, "mp3");
    s.f.click("cmdCONFERMA");
    const QStringList listed = s.f.list();
    ASSERT_EQ(listed.size(), 5) << "every name is listed, also in a folder of such a name";
    EXPECT_TRUE(s.f.fakes.messages.texts().isEmpty()) << s.f.fakes.messages.texts().join(" | ").toStdString();
    auto *view = s.f.control<QAbstractItemView>("List1");
    QCoreApplication::processEvents();
    QStringList rows;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        rows.append(view->model()->data(view->model()->index(r, 0)).toString());
    EXPECT_TRUE(rows.contains(tree.root + QString::fromUtf8("/foto/Citt\xef\xbf\xbd.jpg")))
        << "the row shows the odd byte readably";

    // The site beside the photos' folder, which is the base folder: the song's cell links
    // to the song itself. Four files a folder give the song a cell of its own.
    const QString out = tree.root + u'/';
    s.f.state.Path_Corrente = out;
    s.setBox(TextBox::txtMAX_N_FILES, "4");
    s.f.fakes.messages.clear();
    s.f.fakes.messages.defaultAnswer = false;
    s.build(out + "index.htm");
    EXPECT_EQ(s.f.fakes.messages.texts().size(), 1) << s.f.fakes.messages.texts().join(" | ").toStdString();
    // Each entry reaches the site as its own file: the copies hold five different contents.
    QSet<QByteArray> copies;
    for (int p = 1; p <= 4; ++p)
        copies.insert(readNative(root + "/dir_0001/img_00" + QByteArray::number(p) + ".jpg"));
    copies.insert(readNative(root + "/dir_0002/img_001.mp3"));
    EXPECT_EQ(copies.size(), 5);
    EXPECT_FALSE(copies.contains(QByteArray()));
    // Renamed in letter case only, the odd bytes as they were.
    EXPECT_EQ(containing(treeState(tree.root), "/foto/"),
              renamed(containing(before, "/foto/"),
                      {{"/foto/Citt\xe0.jpg", "/foto/citt\xe0.jpg"},
                       {"/foto/Album\xe8/Lag\xf2.jpg", "/foto/Album\xe8/lag\xf2.jpg"},
                       {"/foto/Canzone\xe0.mp3", "/foto/canzone\xe0.mp3"}}));
    // The song's cell links to the file with its real bytes and shows its name readably.
    const QByteArrayList page = fileLines(out + "index.htm");
    EXPECT_TRUE(page.contains("        <A HREF=\"foto/canzone%E0.mp3\">")) << "the song's cell links to its real bytes";
    EXPECT_TRUE(page.contains("canzone\xef\xbf\xbd.mp3</A>")) << "and shows its name readably";
}

// The rename of a listed file changes letter case and nothing else.
TEST(UserFiles, ARenameChangesLetterCaseOnly)
{
    Watchdog watchdog(20s, "builds of names without a one-to-one case");
    SiteFixture s;
    const QString gross = QStringLiteral("Gro\u00dfglockner.jpg"), istanbul = QStringLiteral("\u0130stanbul.jpg"),
                  citta = QStringLiteral("Citt\u00e0.JPG");
    for (const QString &n : {gross, istanbul, citta})
        s.addFile("foto/" + n, n.toUtf8());
    const QByteArrayList before = treeState(s.root() + "/foto");
    const QString out = s.root() + "/sito/";
    QDir().mkpath(out);
    struct File {
        QString listed;  // its first name, which its bytes are
        QString onDisk;  // after the build
    };
    const File grossLower = {gross, QStringLiteral("gro\u00dfglockner.jpg")};
    const File istanbulUpper = {istanbul, QStringLiteral("\u0130STANBUL.JPG")};
    const struct {
        bool upper;
        QList<File> files;  // in the order of the list
    } builds[] = {
        {false, {grossLower, {istanbul, istanbul}, {citta, QStringLiteral("citt\u00e0.jpg")}}},
        // A sharp s has no one capital: the name stays as it is.
        {true, {grossLower, istanbulUpper, {citta, QStringLiteral("CITT\u00c0.JPG")}}},
        // A dotted capital I has no one lower-case character: the name stays as it is.
        {false, {grossLower, istanbulUpper, {citta, QStringLiteral("citt\u00e0.jpg")}}},
    };
    for (const auto &b : builds) {
        if (b.upper != s.f.window->controls().upperCase())
            s.f.click(b.upper ? "Option1" : "Option2");
        s.f.fakes.messages.clear();
        s.f.fakes.messages.answers = QQueue<bool>{{true}};
        s.f.fakes.messages.defaultAnswer = false;
        s.build(out + "index.htm");
        QList<QPair<QByteArray, QByteArray>> renames;
        for (const File &file : b.files)
            renames.append({"/" + file.listed.toUtf8(), "/" + file.onDisk.toUtf8()});
        EXPECT_EQ(treeState(s.root() + "/foto"), renamed(before, renames)) << (b.upper ? "upper" : "lower");
        const QString album = out + (b.upper ? "DIR_0001" : "dir_0001");
        int position = 0;
        for (const File &file : b.files)
            EXPECT_EQ(readFile(album + (b.upper ? "/IMG_00" : "/img_00") + QString::number(++position)
                               + (b.upper ? ".JPG" : ".jpg")),
                      file.listed.toUtf8())
                << "each file is copied under the name it has";
    }
}

}  // namespace
}  // namespace gal::test
