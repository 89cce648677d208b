// The files a build writes that fail: the page, the picture pages, the menus and the
// resource copies. Each kind is told once with its path and the reason, and the page is
// offered only when the build wrote it whole.
#include "tests/site_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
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
