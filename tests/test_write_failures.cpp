// The files a build writes that fail: the page, the picture pages, the menus, the resource
// copies and the web images. Each kind is told once with its path and the reason, and the
// page is offered only when the build wrote it whole.
#include "generation/image_cache.h"
#include "platform/text_rules.h"
#include "tests/pictures.h"
#include "tests/site_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace gal::test {
namespace {

const QString diskFull = " 61 - Disco pieno";

QString copyMessage(const QString &what, const QString &source, const QString &destination)
{
    return what + diskFull + "\r\rCopia " + source + u' ' + destination;
}

enum class Kind { Page, PicturePage, Menu };
enum class Point { FirstLine, Middle, Close };

struct WriteCase {
    Kind kind;
    Point point;
    bool upper;
};

std::string caseName(const WriteCase &c)
{
    static const char *kinds[] = {"page", "picture pages", "menus"};
    static const char *points[] = {"first line", "middle", "close"};
    return std::string(kinds[int(c.kind)]) + ", " + points[int(c.point)] + (c.upper ? ", upper case" : ", lower case");
}

// Five files in folders of two; the copy of the third fails as well, so that the order of
// the messages shows when each failure is told.
TEST(WriteFailures, EachKindIsToldOnceInItsPlace)
{
    QList<WriteCase> cases;
    for (const Kind kind : {Kind::Page, Kind::PicturePage, Kind::Menu})
        for (const Point point : {Point::FirstLine, Point::Middle, Point::Close})
            for (const bool upper : {false, true})
                cases.append({kind, point, upper});
    for (const WriteCase &c : cases) {
        SCOPED_TRACE(caseName(c));
        SiteFixture s;
        if (c.upper)
            s.upperCase();
        const auto cased = [&c](const QString &lower) { return c.upper ? lower.toUpper() : lower; };
        for (const QString &name : QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"})
            s.addFile(QStringLiteral("foto/") + name);
        s.setBox(TextBox::txtMAX_N_FILES, "2");
        const QString out = s.root() + "/out/";
        QDir().mkpath(out);
        FaultyFileSystem &fs = s.f.fakes.fs;
        fs.fail(FaultyFileSystem::Copy, FaultyFileSystem::Destination, out + cased("dir_0002/img_001.jpg"),
                err::DiskFull, 1);
        // Every file of the kind fails: the failure is still told once.
        const QStringList written = c.kind == Kind::Page ? QStringList{"index.htm"}
            : c.kind == Kind::PicturePage                ? QStringList{"dir_0001/img_001.htm", "dir_0001/img_002.htm",
                                                        "dir_0002/img_001.htm", "dir_0002/img_002.htm"}
                                                         : QStringList{"dir_0001/menu.htm", "dir_0002/menu.htm"};
        for (const QString &file : written) {
            if (c.point == Point::Close)
                fs.fail(FaultyFileSystem::Close, out + cased(file), err::DiskFull);
            else
                fs.fail(FaultyFileSystem::Write, out + cased(file), err::DiskFull, -1,
                        c.point == Point::Middle ? 2 : 0);
        }

        s.build(out + "index.htm");

        const QString page = out + cased("index.htm");
        // Renamed into the chosen case before its copy.
        const QString copyFailed =
            copyMessage("Errore nella copia delle immagini ERR=", s.root() + "/foto/" + cased("c.jpg"),
                        out + cased("dir_0002/img_001.jpg"));
        const QString offer = "Visualizzo la pagina creata " + page + " (S/N) ";
        QStringList expected;
        switch (c.kind) {
        case Kind::Page: {
            const QString pageFailed = "Errore in registrazione Elenco " + page + "\r\r ERR=" + diskFull;
            // Lines fail as they are written, before the entries; the closing after them.
            expected =
                c.point == Point::Close ? QStringList{copyFailed, pageFailed} : QStringList{pageFailed, copyFailed};
            break;
        }
        case Kind::PicturePage:
            expected = {copyMessage("Errore nella copia singoli HTML ERR=",
                                    s.program() + cased("/galventorium_default/dir_0001/img_001.htm"),
                                    out + cased("dir_0001/img_001.htm")),
                        copyFailed, offer};
            break;
        case Kind::Menu:
            // The first folder is closed while the third file's copy runs.
            expected = {copyMessage("Errore nella copia del menu HTML ERR=", s.program() + cased("/menu.htm"),
                                    out + cased("dir_0001/menu.htm")),
                        copyFailed, offer};
            break;
        }
        EXPECT_EQ(s.f.fakes.messages.texts(), expected);
        EXPECT_EQ(s.f.window->controls().isEnabled(Button::Command5), c.kind != Kind::Page);
        // A failed page stops nothing else.
        for (const QString &file :
             QStringList{"dir_0001/img_002.jpg", "dir_0002/img_001.jpg", "dir_0002/img_002.jpg", "pulsante.jpg"})
            EXPECT_TRUE(QFileInfo::exists(out + cased(file))) << file;
    }
}

TEST(WriteFailures, ResourceCopiesAreToldOnceAndOnlyForTheirWriting)
{
    for (const bool upper : {false, true}) {
        SCOPED_TRACE(upper ? "upper case" : "lower case");
        SiteFixture s;
        if (upper)
            s.upperCase();
        const auto cased = [upper](const QString &lower) { return upper ? lower.toUpper() : lower; };
        s.addFile("foto/a.jpg");
        const QString out = s.root() + "/out/";
        QDir().mkpath(out);
        // Missing from the program folder, or a file of the list: passed over as ever.
        QFile::remove(s.program() + "/diaposit.jpg");
        const QString listed = out + cased("intestaz.htm");  // the first resource copied
        writeFile(listed, "una pagina elencata");
        s.addEntry(listed);
        for (const QString &name : QStringList{"intest_2.htm", "pulsante.jpg", "sfondo_2.gif"})
            s.f.fakes.fs.fail(FaultyFileSystem::Copy, FaultyFileSystem::Destination, out + cased(name), err::DiskFull);
        s.build(out + "index.htm");
        EXPECT_EQ(s.f.fakes.messages.texts(),
                  (QStringList{copyMessage("Errore nella copia delle risorse ERR=", s.program() + "/INTEST_2.HTM",
                                           out + cased("intest_2.htm")),
                               "Visualizzo la pagina creata " + out + cased("index.htm") + " (S/N) "}));
        EXPECT_TRUE(QFileInfo::exists(out + cased("piede.htm")));
        EXPECT_EQ(readFile(listed), "una pagina elencata");
    }
}

// A folder's list of images, by position: the positions with web images and their names.
QMap<QString, QString> listedImages(const QString &list)
{
    QByteArray text = readFile(list);
    text = text.mid(text.indexOf('{'), text.lastIndexOf('}') - text.indexOf('{') + 1);
    const QJsonObject o = QJsonDocument::fromJson(text).object();
    QMap<QString, QString> images;
    for (const QString &position : o.keys()) {
        const QJsonObject entry = o.value(position).toObject();
        if (entry.contains("anteprima"))
            images.insert(position,
                          entry.value("anteprima").toArray().at(0).toString() + u' '
                              + entry.value("schermo").toArray().at(0).toString());
    }
    return images;
}

QStringList webImagesIn(const QString &folder)
{
    return QDir(folder).entryList({"*_anteprima.jpg", "*_schermo.jpg", "*.part-*"},
                                  QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
}

// Four photos large enough for a preview and a screen image each, in folders of two. A web
// image or a list that cannot be written is told once, with its path; its file keeps no
// image of its own in the folder and no line for it in the list (the pages show the copy),
// and the rest of the site is made as ever.
TEST(WriteFailures, WebImagesAreToldOnceAndLeaveNoImageUnlisted)
{
    const struct Row {
        const char *what;
        QStringList failing;  // below the output folder, in lower case
        bool upper = false;
        bool realFolder = false;  // a folder of the user's at the first name, no fault
        QString told;  // the path told, in lower case
        int number = err::DiskFull;
    } rows[] = {
        {"a preview", {"dir_0001/img_001_anteprima.jpg"}, false, false, "dir_0001/img_001_anteprima.jpg"},
        {"a preview, upper case", {"dir_0001/img_001_anteprima.jpg"}, true, false, "dir_0001/img_001_anteprima.jpg"},
        {"a screen image after its preview",
         {"dir_0002/img_002_schermo.jpg"},
         false,
         false,
         "dir_0002/img_002_schermo.jpg"},
        {"every web image",
         {"dir_0001/img_001_anteprima.jpg", "dir_0001/img_002_anteprima.jpg", "dir_0002/img_001_anteprima.jpg",
          "dir_0002/img_002_anteprima.jpg"},
         false,
         false,
         ""},
        {"a folder's list of images", {"dir_0001/immagini.js"}, false, false, "dir_0001/immagini.js"},
        {"a folder of the user's at a preview's name",
         {"dir_0001/img_002_anteprima.jpg"},
         false,
         true,
         "dir_0001/img_002_anteprima.jpg",
         err::PathFileAccess},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        SiteFixture s;
        if (row.upper)
            s.upperCase();
        const auto cased = [&row](const QString &lower) { return row.upper ? lower.toUpper() : lower; };
        for (const QString &name : QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
            ASSERT_TRUE(writePicture(s.root() + "/foto/" + name, {2400, 1600}));
            s.addEntry(s.root() + "/foto/" + name);
        }
        s.setBox(TextBox::txtMAX_N_FILES, "2");
        const QString out = s.root() + "/out/";
        QDir().mkpath(out);
        for (const QString &file : row.failing) {
            if (row.realFolder) {
                ASSERT_TRUE(QDir().mkpath(out + cased(file) + "/cosa mia"));
            } else {
                s.f.fakes.fs.fail(FaultyFileSystem::Whole, out + cased(file), row.number);
            }
        }

        s.build(out + "index.htm");

        const QStringList texts = s.f.fakes.messages.texts();
        ASSERT_EQ(texts.size(), 2) << texts.join("\n|").toStdString();
        const QString told = "Errore in registrazione immagini web ";
        const QString reason = "\r\r ERR=" + errText(fsError(row.number));
        if (row.told.isEmpty()) {
            // Whichever a worker met first.
            EXPECT_TRUE(texts[0].startsWith(told + out) && texts[0].endsWith(reason)) << texts[0].toStdString();
        } else {
            EXPECT_EQ(texts[0], told + out + cased(row.told) + reason);
        }
        EXPECT_EQ(texts[1], "Visualizzo la pagina creata " + out + cased("index.htm") + " (S/N) ");
        if (row.realFolder) {
            EXPECT_TRUE(QFileInfo::exists(out + cased(row.failing[0]) + "/cosa mia")) << "the user's folder stays";
        }

        // What each folder's list names is on disk, and nothing else is: no image left
        // without its line, no temporary file.
        for (const QString &folder : QStringList{"dir_0001", "dir_0002"}) {
            const QString album = out + cased(folder) + u'/';
            const QString list = album + cased("immagini.js");
            QStringList expected;
            QMap<QString, QString> images;
            if (row.failing.contains(folder + "/immagini.js")) {
                EXPECT_FALSE(QFileInfo::exists(list));
            } else {
                images = listedImages(list);
            }
            for (const QString &position : QStringList{"1", "2"}) {
                const QString preview = folder + QStringLiteral("/img_00%1_anteprima.jpg").arg(position);
                const QString screen = folder + QStringLiteral("/img_00%1_schermo.jpg").arg(position);
                const bool failed = row.failing.contains(preview) || row.failing.contains(screen);
                if (row.failing.contains(folder + "/immagini.js")) {
                    expected << cased(fileNamePart(preview)) << cased(fileNamePart(screen));
                    continue;
                }
                if (failed) {
                    EXPECT_FALSE(images.contains(position)) << preview.toStdString();
                } else {
                    EXPECT_EQ(images.value(position),
                              cased(fileNamePart(preview)) + u' ' + cased(fileNamePart(screen)));
                    expected << cased(fileNamePart(preview)) << cased(fileNamePart(screen));
                }
                if (row.realFolder && row.failing.contains(preview))
                    expected << cased(fileNamePart(preview));
            }
            expected.sort();
            EXPECT_EQ(webImagesIn(album), expected) << folder.toStdString();
            for (const QString &copy : QStringList{"img_001.jpg", "img_002.jpg", "img_001.htm", "menu.htm"})
                EXPECT_TRUE(QFileInfo::exists(album + cased(copy))) << copy.toStdString();
        }
    }
}

// The cache beside the site is the program's own: a file of it that cannot be written
// costs the next build a decoding, and is no failure of the site. The entry is then
// whole or not there at all, and the site is the same either way.
TEST(WriteFailures, ACacheThatCannotBeWrittenLeavesNoEntryAndTheSameSite)
{
    for (const char *suffix : {"-a.jpg", "-s.jpg", ".txt", "-m.meta"}) {
        SCOPED_TRACE(suffix);
        SiteFixture s;
        const QString photo = s.root() + "/foto/a.jpg";
        ASSERT_TRUE(writePicture(photo, {2400, 1600}));
        s.addEntry(photo);
        s.addFile("foto/b.txt", "no picture");
        RealFileSystem real;
        const QString folder = ImageCache::folderFor(s.f.fakes.fs.homeFolder());
        const ImageCache cache(real, folder);
        const QByteArray key = cache.keyOf(photo);
        ASSERT_EQ(key.size(), 40);
        const QString entry = folder + u'/' + QString::fromLatin1(key);
        s.f.fakes.fs.fail(FaultyFileSystem::Whole, entry + QLatin1String(suffix), err::DiskFull);
        const QString out = s.root() + "/out/";
        const QString album = out + "dir_0001/";
        QDir().mkpath(out);
        s.build(out + "index.htm");

        EXPECT_EQ(s.f.fakes.messages.texts(), QStringList{"Visualizzo la pagina creata " + out + "index.htm (S/N) "});
        const QByteArray list = readFile(album + "immagini.js");
        const QByteArray preview = readFile(album + "img_001_anteprima.jpg");
        const QByteArray screen = readFile(album + "img_001_schermo.jpg");
        EXPECT_EQ(listedImages(album + "immagini.js").value("1"), "img_001_anteprima.jpg img_001_schermo.jpg");
        ImageCache::Entry found;
        const bool imagesStored = QByteArray(suffix) == "-m.meta";
        EXPECT_EQ(cache.lookup(key, found), imagesStored);
        // The file's metadata is an entry of its own, under the same key.
        const QString k = QString::fromLatin1(key);
        QStringList expected =
            imagesStored ? QStringList{k + "-a.jpg", k + "-s.jpg", k + ".txt"} : QStringList{k + "-m.meta"};
        expected.sort();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
                  expected)
            << "an entry whole or none, no temporary file";

        // The next build stores what it could not, and makes the same site.
        s.f.fakes.fs.faults.clear();
        s.f.fakes.messages.clear();
        s.f.fakes.messages.answers.enqueue(true);
        s.build(out + "index.htm");
        EXPECT_TRUE(cache.lookup(key, found));
        EXPECT_TRUE(QFileInfo::exists(entry + "-m.meta"));
        EXPECT_EQ(readFile(album + "immagini.js"), list);
        EXPECT_EQ(readFile(album + "img_001_anteprima.jpg"), preview);
        EXPECT_EQ(readFile(album + "img_001_schermo.jpg"), screen);
    }
}

// A small disk that fills up while a site of the program's own resource set is built.
class FullDisk {
public:
    FullDisk()
    {
        if (::mount("tmpfs", QFile::encodeName(m_point.path()).constData(), "tmpfs", 0, "size=2m") == 0)
            m_mounted = true;
        else
            m_why = std::strerror(errno);
    }
    ~FullDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_point.path()).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    const std::string &why() const { return m_why; }
    QString path() const { return m_point.path(); }

private:
    QTemporaryDir m_point;
    bool m_mounted = false;
    std::string m_why;
};

// A page of the build is whole when it ends the document, as every template does.
bool wholePage(const QString &path) { return readFile(path).toLower().endsWith("</html>\r\n"); }

// What a lower-case build copies from the program folder for a resource of that name.
QByteArray resource(const QString &program, const QString &name)
{
    const QString lower = program + u'/' + name.toLower();
    return readFile(QFileInfo::exists(lower) ? lower : program + u'/' + name);
}

TEST(WriteFailures, AFullDiskIsToldAndNothingSaysOtherwise)
{
    const struct {
        const char *name;
        int files;
        int size;
    } rows[] = {
        // The copies fit; the pages, the menu and the resources after them do not all fit.
        {"photos just under the space", 7, 70 * 4096},
        {"photos over the space", 8, 80 * 4096},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FullDisk disk;
        if (!disk.mounted())
            GTEST_SKIP() << "no tmpfs can be mounted here (" << disk.why() << "): the full-disk run is skipped";
        WindowFixture f;
        QTemporaryDir input;
        QMap<QByteArray, QString> sources;  // by content
        for (int i = 1; i <= row.files; ++i) {
            const QString path = input.path() + QStringLiteral("/foto_%1.jpg").arg(i);
            QByteArray bytes(row.size, char('a' + i));
            writeFile(path, bytes);
            sources.insert(bytes, path);
            f.window->controls().listAppend(path);
        }
        f.window->controls().setText(TextBox::txtNUM_FILE, QString::number(row.files));
        const QString out = disk.path() + u'/';
        f.window->controls().setText(TextBox::txtNOME_FILE_HTM, out + "index.htm");
        f.window->controls().setEnabled(Button::Command1, true);
        f.fakes.messages.defaultAnswer = false;
        f.click("Command1");

        const QStringList texts = f.fakes.messages.texts();
        SCOPED_TRACE(texts.join("\n|").toStdString());
        const auto told = [&texts](const QString &start) {
            return int(texts.filter(QRegularExpression('^' + QRegularExpression::escape(start))).size());
        };
        ASSERT_GT(texts.size(), 1) << "the disk filled up, and that is told";
        const int pageTold = told("Errore in registrazione Elenco " + out + "index.htm\r\r ERR= 61 - Disco pieno");
        EXPECT_LE(pageTold, 1);
        EXPECT_LE(told("Errore nella copia singoli HTML ERR= 61"), 1);
        EXPECT_LE(told("Errore nella copia del menu HTML ERR= 61"), 1);
        EXPECT_LE(told("Errore nella copia delle risorse ERR= 61"), 1);

        // Nothing cut short goes untold.
        if (!wholePage(out + "index.htm")) {
            EXPECT_EQ(pageTold, 1) << "the page is cut short";
        }
        EXPECT_EQ(texts.last().startsWith("Visualizzo la pagina creata"), pageTold == 0);
        EXPECT_EQ(f.window->controls().isEnabled(Button::Command5), pageTold == 0);
        for (QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString file = it.next();
            const QString name = QFileInfo(file).fileName();
            const QString inFolder = QDir(out).relativeFilePath(file);
            if (!inFolder.contains(u'/'))
                continue;
            if (name.startsWith("img_") && name.endsWith(".htm")) {
                if (!wholePage(file)) {
                    EXPECT_EQ(told("Errore nella copia singoli HTML ERR= 61"), 1) << inFolder.toStdString();
                }
            } else if (name == "menu.htm") {
                if (!wholePage(file)) {
                    EXPECT_EQ(told("Errore nella copia del menu HTML ERR= 61"), 1) << inFolder.toStdString();
                }
            } else if (name == "immagini.js") {
                // The list of web images (none here) is written whole under its name, or not at all.
                EXPECT_TRUE(readFile(file).endsWith("};\r\n")) << inFolder.toStdString();
            } else if (name.startsWith("img_")) {
                if (!sources.contains(readFile(file))) {
                    EXPECT_FALSE(texts.filter(' ' + file).filter("Errore nella copia delle immagini").isEmpty())
                        << inFolder.toStdString();
                }
            } else if (readFile(file) != resource(f.fakes.fs.programFolder(), name)) {
                EXPECT_EQ(texts.filter("Errore nella copia dell'immagine " + name).size(), 1) << inFolder.toStdString();
            }
        }
        bool resourcesWhole = true;
        for (const QString &name :
             QStringList{"INTESTAZ.HTM", "INTEST_2.HTM", "PIEDE.HTM", "PIEDE_2.HTM", "diaposit.jpg", "film-1a.jpg",
                         "foto-1a.jpg", "htm-1a.jpg", "music-1a.jpg", "sfondo1g.jpg", "sfondo1p.jpg", "pulsante.jpg",
                         "sfondo_1.gif", "sfondo_2.gif"}) {
            const QString copy = out + name.toLower();
            resourcesWhole = resourcesWhole && QFileInfo::exists(copy)
                && readFile(copy) == resource(f.fakes.fs.programFolder(), name);
        }
        if (!resourcesWhole) {
            EXPECT_EQ(told("Errore nella copia delle risorse ERR= 61"), 1);
        }
    }
}

}  // namespace
}  // namespace gal::test
