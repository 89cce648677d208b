// The album folders beside the page: the copies, the picture pages, the menus that chain
// the folders, their failures and the safety of the files the build reads.
#include "platform/text_rules.h"
#include "tests/site_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <unistd.h>

namespace gal::test {
namespace {

// Expected in each album folder beside the copies, the pages and the menu. sfondo_2.gif must stay
// last: the test that removes it takes the first four as the images that still arrive.
const QStringList folderImages = {"puls_sx3.jpg", "puls_su3.jpg", "puls_dx3.jpg", "sfondo_1.gif", "sfondo_2.gif"};

// The number comes with its leading space and its text, so " 53 - File non trovato" gives "ERR= 53
// - File non trovato". Both paths are part of the message, so a test also fixes which place the
// file was meant for.
QString msgA(const QString &number, const QString &source, const QString &destination)
{
    return "Errore nella copia delle immagini ERR=" + number + "\r\rCopia " + source + u' ' + destination;
}

// The files of a folder (not below it), sorted.
QStringList filesIn(const QString &folder) { return QDir(folder).entryList(QDir::Files | QDir::System, QDir::Name); }

// Files are left out and the names are sorted, so comparing with a full list also shows a folder
// that should not be there.
QStringList foldersIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Title, previous and next link and the nine image references of a menu page written
// from the fixture's menu template.
struct Menu {
    QByteArray title;
    QString previous, next;
    QStringList images;
};
// Reads by line number: 0 is the title, 1 and 2 the links, 3 to 11 the nine pictures. The lines
// are indexed only when there are enough of them; a missing or shorter file gives an empty Menu.
Menu readMenu(const QString &path)
{
    const QByteArrayList lines = fileLines(path);
    Menu m;
    if (lines.size() < 13)
        return m;
    m.title = lines[0];
    m.previous = linkIn(lines[1]);
    m.next = linkIn(lines[2]);
    for (int i = 3; i < 12; ++i) {
        const QByteArray &l = lines[i];
        // Cut at src, so that linkIn reads the picture's name and not something that stands before
        // it on the line.
        const qsizetype src = l.indexOf("src=\"");
        m.images.append(linkIn(l.mid(src)));
    }
    return m;
}

// The folders reached from the first cell of the page by following the menus' next links.
QStringList menuChain(const QString &output, const QString &firstMenu)
{
    // Goes from file to file on disk, so a complete chain also proves that each menu on the way
    // exists. Three folders give "dir_0001", "dir_0002", "dir_0003", "index.htm".
    QStringList chain;
    QString menu = output + firstMenu;
    // Menus that lead to each other in a circle would never end, so the chain stops at about
    // twenty names.
    while (chain.size() < 20) {
        const QFileInfo info(menu);
        chain.append(info.dir().dirName());
        const QString next = readMenu(menu).next;
        // The link is relative to the menu's own folder: from out/dir_0001, "../dir_0002/menu.htm"
        // becomes out/dir_0002/menu.htm.
        const QString target = QDir::cleanPath(info.path() + u'/' + next);
        // The link goes into the chain, so the failed comparison shows where it broke. A menu that
        // could not be read has an empty next link, which leads to its own folder and ends here
        // too.
        if (!QFileInfo(target).isFile()) {
            chain.append("missing " + next);
            break;
        }
        // A target in the output folder itself, not below it, is the album page; its name closes
        // the chain.
        if (QFileInfo(target).dir() == QDir(output)) {
            chain.append(QFileInfo(target).fileName());
            break;
        }
        menu = target;
    }
    return chain;
}

// The text of a cell stands on the line after its link, which is known by its exact indentation.
// The last four characters of the text line are dropped, which leaves "SCELTA  1" or a file name.
QByteArrayList cellTexts(const QString &page)
{
    QByteArrayList out;
    const QByteArrayList lines = fileLines(page);
    // Stops one line early, because the text is read from the line after.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].startsWith("        <A HREF=\""))
            out.append(lines[i + 1].chopped(4));
    return out;
}

// Twenty files make two full folders and a third with two. The test follows them through the
// folder contents, the bytes of the copies, the cells of the page and the links that join the
// folders.
TEST(AlbumFolders, TwentyFilesInFoldersOfNine)
{
    SiteFixture s;
    QStringList sources;
    // Two digits keep the names in the order of their numbers. The last two files have other
    // extensions, so the menu of folder 3 shows whose names it took.
    for (int i = 1; i <= 20; ++i)
        sources.append(s.addFile(QStringLiteral("foto/f%1.%2")
                                     .arg(i, 2, 10, QChar(u'0'))
                                     .arg(i == 19       ? "gif"
                                              : i == 20 ? "bmp"
                                                        : "jpg")));
    const QString out = s.root() + "/out/";
    QDir().mkpath(out);
    s.build(out + "index.htm");
    // One message is the closing question alone, so no copy failed.
    EXPECT_EQ(s.f.fakes.messages.texts().size(), 1);

    EXPECT_EQ(foldersIn(out), (QStringList{"dir_0001", "dir_0002", "dir_0003"}));
    for (int folder = 1; folder <= 3; ++folder) {
        const QString dir = out + QStringLiteral("dir_000%1/").arg(folder);
        QStringList expected = folderImages;
        const int files = folder < 3 ? 9 : 2;
        for (int p = 1; p <= files; ++p) {
            // From folder and place back to the position in the list: folder 3, place 2 is (3 - 1)
            // * 9 + 2 = 20, the bmp.
            const int entry = (folder - 1) * 9 + p;
            const QString ext = QFileInfo(sources[entry - 1]).suffix();
            expected << QStringLiteral("img_%1.%2").arg(p, 3, 10, QChar(u'0')).arg(ext)
                     << QStringLiteral("img_%1.htm").arg(p, 3, 10, QChar(u'0'));
            // The copy was added just before its page, so it is the last but one. This holds only
            // as long as the list is not sorted.
            EXPECT_EQ(readFile(dir + expected[expected.size() - 2]), readFile(sources[entry - 1]));
        }
        // The list of the folder's web images: none here, as these files are no pictures.
        expected << "menu.htm"
                 << "immagini.js";
        // filesIn lists by name, while this list was put together by kind and place.
        expected.sort();
        EXPECT_EQ(filesIn(dir), expected) << folder;
    }
    EXPECT_EQ(cellTexts(out + "index.htm"), (QByteArrayList{"SCELTA  1", "SCELTA  2", "SCELTA  3"}));

    // The last picture page of a full folder leads on; the others keep the marker.
    EXPECT_EQ(fileLines(out + "dir_0001/img_009.htm")[2], "<a href=\"../dir_0002/menu.htm\">avanti</a>");
    EXPECT_EQ(fileLines(out + "dir_0002/img_009.htm")[2], "<a href=\"../dir_0003/menu.htm\">avanti</a>");
    EXPECT_EQ(fileLines(out + "dir_0001/img_008.htm")[2], "<a href=\"../dir_000s/menu.htm\">avanti</a>");

    const Menu first = readMenu(out + "dir_0001/menu.htm");
    const Menu second = readMenu(out + "dir_0002/menu.htm");
    const Menu third = readMenu(out + "dir_0003/menu.htm");
    EXPECT_EQ(first.title, "<HTML><title>menu immagini - pag.1</title>");
    EXPECT_EQ(second.title, "<HTML><title>menu immagini - pag.2</title>");
    EXPECT_EQ(third.title, "<HTML><title>menu immagini - pag.3</title>");
    // The first menu goes back to the page and the last one goes on to it; in between, each names
    // its neighbours.
    EXPECT_EQ((QStringList{first.previous, first.next}), (QStringList{"../index.htm", "../dir_0002/menu.htm"}));
    EXPECT_EQ((QStringList{second.previous, second.next}),
              (QStringList{"../dir_0001/menu.htm", "../dir_0003/menu.htm"}));
    EXPECT_EQ((QStringList{third.previous, third.next}), (QStringList{"../dir_0002/menu.htm", "../index.htm"}));
    // The last folder: the 19th and 20th entries, then references past the end of the list.
    EXPECT_EQ(third.images,
              (QStringList{"img_001.gif", "img_002.bmp", "img_003.jpg", "img_004.jpg", "img_005.jpg", "img_006.jpg",
                           "img_007.jpg", "img_008.jpg", "img_009.jpg"}));
    EXPECT_EQ(menuChain(out, "dir_0001/menu.htm"), (QStringList{"dir_0001", "dir_0002", "dir_0003", "index.htm"}));
}

// Eighteen is exactly two folders of nine. No third folder may be begun after the last file, so
// the ninth picture page and the menu of folder 2 must both lead back to the page.
TEST(AlbumFolders, EighteenFilesEndWithTheSecondFolder)
{
    SiteFixture s;
    for (int i = 1; i <= 18; ++i)
        s.addFile(QStringLiteral("foto/f%1.jpg").arg(i));
    const QString out = s.root() + "/out/";
    QDir().mkpath(out);
    s.build(out + "index.htm");
    EXPECT_EQ(foldersIn(out), (QStringList{"dir_0001", "dir_0002"}));
    EXPECT_EQ(fileLines(out + "dir_0002/img_009.htm")[2], "<a href=\"../index.htm\">avanti</a>");
    EXPECT_EQ(readMenu(out + "dir_0002/menu.htm").next, "../index.htm");
    EXPECT_EQ(menuChain(out, "dir_0001/menu.htm"), (QStringList{"dir_0001", "dir_0002", "index.htm"}));
}

// With three files to a folder, seven files give folders of 3, 3 and 1, begun by files 1, 4 and 7.
// That first file decides the text of the cell: a picture gives "SCELTA" with the folder's number,
// a sound or a video gives its own name.
TEST(AlbumFolders, EachFolderGetsItsCellAtItsFirstFile)
{
    const struct {
        QStringList names;
        QByteArrayList cells;
    } cases[] = {
        {{"e1.jpg", "e2.jpg", "e3.jpg", "e4.jpg", "e5.jpg", "e6.jpg", "e7.jpg"},
         {"SCELTA  1", "SCELTA  2", "SCELTA  3"}},
        {{"e1.mp3", "e2.jpg", "e3.jpg", "e4.wav", "e5.jpg", "e6.jpg", "e7.avi"}, {"e1.mp3", "e4.wav", "e7.avi"}},
    };
    for (const auto &c : cases) {
        SiteFixture s;
        for (const QString &name : c.names)
            s.addFile("foto/" + name);
        // The box holds the files per folder. Without it the folders are of nine, and all seven
        // files would fit in one.
        s.setBox(TextBox::txtMAX_N_FILES, "3");
        const QString out = s.root() + "/out/";
        QDir().mkpath(out);
        s.build(out + "index.htm");
        EXPECT_EQ(cellTexts(out + "index.htm"), c.cells);
        EXPECT_EQ(foldersIn(out), (QStringList{"dir_0001", "dir_0002", "dir_0003"}));
        // The seventh file stands alone in the third folder. Its extension decides which name
        // comes first, avi before htm but htm before jpg, hence the sorting.
        QStringList last = {"img_001." + c.names[6].right(3), "img_001.htm"};
        last.sort();
        EXPECT_EQ(filesIn(out + "dir_0003").filter("img_"), last);
    }
}

// The names in either case, the extension of a copy and the references that follow it.
TEST(AlbumFolders, NamesAndReferencesInTheChosenCase)
{
    // The same three files in both cases. Only names that the build makes are expected to change;
    // the output folder stays "Out" in either run.
    for (const bool upper : {false, true}) {
        SiteFixture s;
        if (upper)
            s.upperCase();
        // The extension of a copy is the last three characters of the entry, so "jpeg" becomes
        // "peg".
        s.addFile("foto/Mare.jpeg");
        s.addFile("foto/Canto.wav");
        s.addFile("foto/Vista.Bmp");
        const QString out = s.root() + "/Out/";
        QDir().mkpath(out);
        s.build(out + "index.htm");
        // Expected names are written in lower case below and turned into the case of the run here.
        auto c = [&](const QString &lower) { return upper ? lower.toUpper() : lower; };
        const QString dir = out + c("dir_0001/");
        QStringList expected = {c("img_001.peg"), c("img_002.wav"), c("img_003.bmp"), c("img_001.htm"),
                                c("img_002.htm"), c("img_003.htm"), c("menu.htm"),    c("immagini.js")};
        for (const QString &image : folderImages)
            expected.append(c(image));
        expected.sort();
        EXPECT_EQ(filesIn(dir), expected);
        EXPECT_TRUE(QFileInfo(out + c("index.htm")).isFile());
        EXPECT_TRUE(QFileInfo(out + c("pulsante.jpg")).isFile());
        EXPECT_EQ(cellTexts(out + c("index.htm")), QByteArrayList{"SCELTA  1"});

        // The page of position 3 takes the third file's extension, the media file's page its own.
        EXPECT_EQ(
            fileLines(dir + c("img_003.htm")),
            (QByteArrayList{"<HTML><body>", "<img src=\"" + c("img_003.bmp").toUtf8() + "\">",
                            "<a href=\"" + c("../dir_000s/menu.htm").toUtf8() + "\">avanti</a>", "</body></HTML>"}));
        EXPECT_EQ(linkIn(fileLines(dir + c("img_002.htm"))[1]), c("img_002.wav"));
        EXPECT_EQ(linkIn(fileLines(dir + c("img_001.htm"))[1]), c("img_001.peg"));
        const Menu menu = readMenu(dir + c("menu.htm"));
        // The fourth reference is past the end of the list and takes the extension jpg.
        EXPECT_EQ(menu.images.mid(0, 4),
                  (QStringList{c("img_001.peg"), c("img_002.wav"), c("img_003.bmp"), c("img_004.jpg")}));
        // A single folder is the first and the last at once, so both links lead to the page.
        EXPECT_EQ((QStringList{menu.previous, menu.next}), (QStringList{c("../index.htm"), c("../index.htm")}));
    }
}

// Goes through each pair of chosen case and template case. The links and the picture extensions
// follow the chosen case, the title and the picture stems follow the template. A template in
// capitals with lower-case names therefore gives "IMG_001.jpg".
TEST(AlbumFolders, MenuMarkersInEitherCaseOfTheTemplate)
{
    // Folder 3 of five: the previous and next folder and the page number.
    const struct {
        bool upper;
        bool capitalsTemplate;
        QByteArray title;
        QString previous, next;
    } cases[] = {
        {false, false, "<HTML><title>menu immagini - pag.3</title>", "../dir_0002/menu.htm", "../dir_0004/menu.htm"},
        {false, true, "<HTML><title>MENU IMMAGINI - PAG.3</title>", "../dir_0002/menu.htm", "../dir_0004/menu.htm"},
        {true, true, "<HTML><title>MENU IMMAGINI - PAG.3</title>", "../DIR_0002/MENU.HTM", "../DIR_0004/MENU.HTM"},
        {true, false, "<HTML><title>menu immagini - pag.3</title>", "../DIR_0002/MENU.HTM", "../DIR_0004/MENU.HTM"},
    };
    for (const auto &c : cases) {
        SiteFixture s;
        if (c.upper)
            s.upperCase();
        // Leaves MENU.HTM as the only menu template here, so that the markers read are those
        // written by this case.
        QFile::remove(s.program() + "/menu.htm");
        writeFile(s.program() + "/MENU.HTM", menuTemplate(c.capitalsTemplate));
        for (int i = 1; i <= 5; ++i)
            s.addFile(QStringLiteral("foto/f%1.jpg").arg(i));
        // One file to a folder: five files make five folders, and the third has a neighbour on
        // either side.
        s.setBox(TextBox::txtMAX_N_FILES, "1");
        const QString out = s.root() + "/out/";
        QDir().mkpath(out);
        s.build(out + "index.htm");
        const Menu menu = readMenu(out + (c.upper ? "DIR_0003/MENU.HTM" : "dir_0003/menu.htm"));
        EXPECT_EQ(menu.title, c.title) << c.upper << c.capitalsTemplate;
        EXPECT_EQ(menu.previous, c.previous);
        EXPECT_EQ(menu.next, c.next);
        EXPECT_EQ(menu.images.first(),
                  QString(c.capitalsTemplate ? "IMG_001." : "img_001.") + (c.upper ? "JPG" : "jpg"));
        // The last of the five folders leads back to the page, again in the chosen case.
        EXPECT_EQ(readMenu(out + (c.upper ? "DIR_0005/MENU.HTM" : "dir_0005/menu.htm")).next,
                  c.upper ? "../INDEX.HTM" : "../index.htm");
    }
}

// A place counts only when its copy has come. Of seven files, two to a folder, a and c fill folder
// 1, e and f fill folder 2, and g is left for folder 3. As e.jpg begins folder 2 in place of
// d.mp3, the second cell reads "SCELTA  2" and not the name of the sound.
TEST(AlbumFolders, FailedCopyTakesNoPlace)
{
    // The copies of b.jpg (in the middle of a folder) and d.mp3 (the first of the next one)
    // fail: by a device error, or because the files are gone.
    for (const bool gone : {false, true}) {
        SiteFixture s;
        QStringList sources;
        for (const QString &name : QStringList{"a.bmp", "b.jpg", "c.gif", "d.mp3", "e.jpg", "f.jpg", "g.jpg"})
            sources.append(s.addFile(QStringLiteral("foto/") + name));
        // Positions in the list, counted from 0: b.jpg and d.mp3.
        for (const int failing : {1, 3}) {
            // The file goes after it was listed, so the list still names it when the build comes
            // to copy it.
            if (gone)
                QFile::remove(sources[failing]);
            else
                s.f.fakes.fs.fail(FaultyFileSystem::Copy, FaultyFileSystem::Source, sources[failing], err::DeviceIO, 1);
        }
        s.setBox(TextBox::txtMAX_N_FILES, "2");
        const QString out = s.root() + "/out/";
        QDir().mkpath(out);
        s.build(out + "index.htm");
        const QString number =
            gone ? QString(" 53 - File non trovato") : QString(" 57 - Errore di I/O sul dispositivo");
        // A message names the place the file was meant for, and the next file then takes that
        // place: b.jpg fails as img_002.jpg and c.gif becomes img_002.gif.
        EXPECT_EQ(s.f.fakes.messages.texts(),
                  (QStringList{msgA(number, sources[1], out + "dir_0001/img_002.jpg"),
                               msgA(number, sources[3], out + "dir_0002/img_001.mp3"),
                               "Visualizzo la pagina creata " + out + "index.htm (S/N) "}));
        // The next file takes the free place and the folder's cell; nothing earlier is replaced.
        EXPECT_EQ(cellTexts(out + "index.htm"), (QByteArrayList{"SCELTA  1", "SCELTA  2", "SCELTA  3"}));
        EXPECT_EQ(filesIn(out + "dir_0001").filter("img_"),
                  (QStringList{"img_001.bmp", "img_001.htm", "img_002.gif", "img_002.htm"}));
        EXPECT_EQ(filesIn(out + "dir_0002").filter("img_"),
                  (QStringList{"img_001.htm", "img_001.jpg", "img_002.htm", "img_002.jpg"}));
        // The second value is the position in the list of sources; 1 and 3 do not occur, as those
        // copies failed.
        const struct {
            QString copy;
            int source;
        } placed[] = {
            {"dir_0001/img_001.bmp", 0}, {"dir_0001/img_002.gif", 2}, {"dir_0002/img_001.jpg", 4},
            {"dir_0002/img_002.jpg", 5}, {"dir_0003/img_001.jpg", 6},
        };
        // The content of each file names the file, so the bytes show which source a copy was made
        // from.
        for (const auto &p : placed)
            EXPECT_EQ(readFile(out + p.copy), "data of foto/" + QFileInfo(sources[p.source]).fileName().toUtf8())
                << p.copy;
        // The references name the files that took the places.
        EXPECT_EQ(readMenu(out + "dir_0001/menu.htm").images.mid(0, 2), (QStringList{"img_001.bmp", "img_002.gif"}));
        EXPECT_EQ(linkIn(fileLines(out + "dir_0001/img_002.htm")[1]), "img_002.gif");
        EXPECT_EQ(readMenu(out + "dir_0002/menu.htm").images.mid(0, 2), (QStringList{"img_001.jpg", "img_002.jpg"}));
        EXPECT_EQ(menuChain(out, "dir_0001/menu.htm"), (QStringList{"dir_0001", "dir_0002", "dir_0003", "index.htm"}));
    }
}

// Five files for a folder of four: without b.jpg the other four fill it exactly. c, d and e each
// stand one place before their position in the list, and each keeps its own extension there.
TEST(AlbumFolders, FailedCopyInTheMiddleOfAFolder)
{
    SiteFixture s;
    QStringList sources;
    for (const QString &name : QStringList{"a.jpg", "b.jpg", "c.gif", "d.jpg", "e.jpg"})
        sources.append(s.addFile(QStringLiteral("foto/") + name));
    s.f.fakes.fs.fail(FaultyFileSystem::Copy, FaultyFileSystem::Source, sources[1], err::DeviceIO, 1);
    s.setBox(TextBox::txtMAX_N_FILES, "4");
    const QString out = s.root() + "/out/";
    QDir().mkpath(out);
    s.build(out + "index.htm");
    EXPECT_EQ(s.f.fakes.messages.texts(),
              (QStringList{msgA(" 57 - Errore di I/O sul dispositivo", sources[1], out + "dir_0001/img_002.jpg"),
                           "Visualizzo la pagina creata " + out + "index.htm (S/N) "}));
    EXPECT_EQ(filesIn(out + "dir_0001").filter("img_"),
              (QStringList{"img_001.htm", "img_001.jpg", "img_002.gif", "img_002.htm", "img_003.htm", "img_003.jpg",
                           "img_004.htm", "img_004.jpg"}));
    // The first and the last of the files that moved up, to show that content and name moved
    // together.
    EXPECT_EQ(readFile(out + "dir_0001/img_002.gif"), "data of foto/c.gif");
    EXPECT_EQ(readFile(out + "dir_0001/img_004.jpg"), "data of foto/e.jpg");
    EXPECT_EQ(readMenu(out + "dir_0001/menu.htm").images.mid(0, 4),
              (QStringList{"img_001.jpg", "img_002.gif", "img_003.jpg", "img_004.jpg"}));
}

// The sixth file would have filled folder 2. Without it the build ends with that folder one file
// short, and must still close it with its menu, its button images and a link back to the page.
TEST(AlbumFolders, FailedCopyOfTheLastFileOfAFullFolder)
{
    SiteFixture s;
    QStringList sources;
    for (const QString &name : QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"})
        sources.append(s.addFile(QStringLiteral("foto/") + name));
    s.f.fakes.fs.fail(FaultyFileSystem::Copy, FaultyFileSystem::Source, sources[5], err::PermissionDenied, 1);
    s.setBox(TextBox::txtMAX_N_FILES, "3");
    const QString out = s.root() + "/out/";
    QDir().mkpath(out);
    s.build(out + "index.htm");
    // Two messages in all: the failed copy first, then the closing question.
    EXPECT_EQ(s.f.fakes.messages.texts().first(),
              msgA(" 70 - Permesso negato", sources[5], out + "dir_0002/img_003.jpg"));
    EXPECT_EQ(s.f.fakes.messages.texts().size(), 2);
    // The folder keeps its two files and is closed as the last one.
    EXPECT_EQ(filesIn(out + "dir_0002").filter("img_"),
              (QStringList{"img_001.htm", "img_001.jpg", "img_002.htm", "img_002.jpg"}));
    const Menu menu = readMenu(out + "dir_0002/menu.htm");
    EXPECT_EQ(menu.title, "<HTML><title>menu immagini - pag.2</title>");
    EXPECT_EQ(menu.next, "../index.htm");
    // No file holds the third place, so its reference is the jpg name used past the end of the
    // list.
    EXPECT_EQ(menu.images.mid(0, 3), (QStringList{"img_001.jpg", "img_002.jpg", "img_003.jpg"}));
    EXPECT_TRUE(QFileInfo(out + "dir_0002/sfondo_2.gif").isFile());
    EXPECT_EQ(foldersIn(out), (QStringList{"dir_0001", "dir_0002"}));
}

// The count promises a tenth file, which would make the first folder lead on to dir_0002. Each
// case takes that file away in another manner, and in each the links out of the first folder must
// lead to the page instead.
TEST(AlbumFolders, TheLastFolderIsTheLastThatTookAFile)
{
    // Ten entries counted in folders of nine, and the tenth does not come: the first folder
    // is the last, and no second one is left behind.
    const struct {
        const char *name;
        // Runs when the list is filled and before the build, with the sources in the order of the
        // list.
        std::function<void(SiteFixture &, const QStringList &sources)> change;
    } cases[] = {
        {"the tenth file is gone", [](SiteFixture &, const QStringList &sources) { QFile::remove(sources[9]); }},
        {"the tenth entry is blank",
         [](SiteFixture &s, const QStringList &) {
             QStringList entries = s.f.list();
             entries[9] = "  ";
             s.f.window->controls().listReplace(entries);
         }},
        {"the tenth entry left the list",
         [](SiteFixture &s, const QStringList &) { s.f.window->controls().listReplace(s.f.list().mid(0, 9)); }},
    };
    for (const auto &c : cases) {
        SiteFixture s;
        QStringList sources;
        for (int i = 1; i <= 10; ++i)
            sources.append(s.addFile(QStringLiteral("foto/f%1.jpg").arg(i)));
        // The count says ten in each case, also where the list is then cut to nine.
        s.setBox(TextBox::txtNUM_FILE, "10");
        c.change(s, sources);
        const QString out = s.root() + "/out/";
        QDir().mkpath(out);
        s.build(out + "index.htm");
        EXPECT_EQ(foldersIn(out), QStringList{"dir_0001"}) << c.name;
        // The page of the ninth picture is the one that leads on from a full folder, so it shows
        // whether the build expected another.
        EXPECT_EQ(fileLines(out + "dir_0001/img_009.htm")[2], "<a href=\"../index.htm\">avanti</a>") << c.name;
        EXPECT_EQ(readMenu(out + "dir_0001/menu.htm").next, "../index.htm") << c.name;
        EXPECT_EQ(menuChain(out, "dir_0001/menu.htm"), (QStringList{"dir_0001", "index.htm"})) << c.name;
        // Only the last message is compared, since a file that is gone may bring a message of its
        // own before it.
        EXPECT_TRUE(s.f.fakes.messages.texts().last().startsWith("Visualizzo la pagina creata")) << c.name;
    }
}

// Two files share one folder, so the image is missed once and reported once. The failure does not
// stop the build: the other four images arrive with their bytes and the closing question still
// comes.
TEST(AlbumFolders, MissingButtonImageIsReportedAlone)
{
    SiteFixture s;
    QFile::remove(s.program() + "/sfondo_2.gif");
    s.addFile("foto/a.jpg");
    s.addFile("foto/b.jpg");
    const QString out = s.root() + "/out/";
    QDir().mkpath(out);
    s.build(out + "index.htm");
    EXPECT_EQ(s.f.fakes.messages.texts(),
              (QStringList{"Errore nella copia dell'immagine sfondo_2.gif\r\nERR= 53 - File non trovato\r\rCopia "
                               + s.program() + "/sfondo_2.gif " + out + "dir_0001/sfondo_2.gif",
                           "Visualizzo la pagina creata " + out + "index.htm (S/N) "}));
    for (const QString &image : folderImages.mid(0, 4))
        EXPECT_EQ(readFile(out + "dir_0001/" + image), readFile(s.program() + u'/' + image));
    EXPECT_FALSE(QFileInfo::exists(out + "dir_0001/sfondo_2.gif"));
}

// Each place has its template in another state: empty, missing, under the listed folder name only,
// under both names, and as the fixture made it. An empty template gives error 62, end of file, and
// a missing one error 53.
TEST(AlbumFolders, PicturePageTemplates)
{
    SiteFixture s;
    // Two spellings of the template folder. The test needs a file system that tells letter case
    // apart, where these are two folders with files of their own.
    const QString lower = s.program() + "/galventorium_default/dir_0001/";
    const QString listed = s.program() + "/GALVENTORIUM_DEFAULT/dir_0001/";
    writeFile(lower + "img_001.htm", QByteArray());  // empty
    QFile::remove(lower + "img_002.htm");  // missing in both cases
    // The copy in capitals has to go as well, or the template could still be found under that
    // name.
    QFile::remove(s.program() + "/GALVENTORIUM_DEFAULT/DIR_0001/IMG_002.HTM");
    QFile::remove(lower + "img_003.htm");
    writeFile(listed + "img_003.htm", "pagina elencata\r\n");  // under the listed name only
    writeFile(lower + "img_004.htm", "pagina minuscola\r\n");
    writeFile(listed + "img_004.htm", "pagina elencata\r\n");  // both: the chosen case wins
    for (int i = 1; i <= 5; ++i)
        s.addFile(QStringLiteral("foto/f%1.jpg").arg(i));
    const QString out = s.root() + "/out/";
    QDir().mkpath(out);
    s.build(out + "index.htm");
    // Both messages name the template by its path in the chosen case. Places 3 to 5 give none, so
    // a template under the listed name alone is no failure.
    EXPECT_EQ(s.f.fakes.messages.texts(),
              (QStringList{"Errore nella copia singoli HTML ERR= 62 - Lettura oltre la fine del file\r\rCopia " + lower
                               + "img_001.htm " + out + "dir_0001/img_001.htm",
                           "Errore nella copia singoli HTML ERR= 53 - File non trovato\r\rCopia " + lower
                               + "img_002.htm " + out + "dir_0001/img_002.htm",
                           "Visualizzo la pagina creata " + out + "index.htm (S/N) "}));
    // A failed page keeps its file's place.
    EXPECT_EQ(filesIn(out + "dir_0001").filter(".jpg").filter("img_").size(), 5);
    EXPECT_EQ(readFile(out + "dir_0001/img_003.htm"), "pagina elencata\r\n");
    EXPECT_EQ(readFile(out + "dir_0001/img_004.htm"), "pagina minuscola\r\n");
}

// A listed file may lie just where a copy would go. Such a copy is refused with error 58, whether
// the place is the listed path itself or a link to the listed file, and the listed files must keep
// their bytes.
TEST(AlbumFolders, CopiesNeverReplaceAListedFile)
{
    struct Case {
        const char *name;
        std::function<QStringList(SiteFixture &, const QString &out)> setup;  // the list, made ready
    };
    const Case cases[] = {
        {"a second build over the first one's copies",
         [](SiteFixture &s, const QString &out) {
             for (const QString &name : QStringList{"a.jpg", "b.jpg", "c.jpg"})
                 s.addFile(QStringLiteral("foto/") + name);
             s.build(out + "index.htm");
             // The order is changed on purpose: the first entry is img_002.jpg, and its copy would
             // go to img_001.jpg, which is the second entry.
             const QStringList copies = {out + "dir_0001/img_002.jpg", out + "dir_0001/img_001.jpg",
                                         out + "dir_0001/img_003.jpg"};
             s.f.window->controls().listReplace(copies);
             // Drops the messages of the first build, so that only those of the second are
             // counted.
             s.f.fakes.messages.clear();
             return copies;
         }},
        {"a hard link",
         [](SiteFixture &s, const QString &out) {
             const QString a = s.addFile("foto/a.jpg");
             QDir().mkpath(out + "dir_0001");
             // The path of the destination is not on the list, but it is the same file as a.jpg
             // under a second name, so comparing paths would not find it. Writing there would
             // change a.jpg.
             EXPECT_EQ(
                 ::link(QFile::encodeName(a).constData(), QFile::encodeName(out + "dir_0001/img_001.jpg").constData()),
                 0);
             return QStringList{a, s.addFile("foto/b.jpg")};
         }},
        {"a symbolic link",
         [](SiteFixture &s, const QString &out) {
             const QString a = s.addFile("foto/a.jpg");
             QDir().mkpath(out + "dir_0001");
             // Writing to this path would go through the link and reach a.jpg.
             EXPECT_TRUE(QFile::link(a, out + "dir_0001/img_001.jpg"));
             return QStringList{a};
         }},
    };
    for (const Case &c : cases) {
        SiteFixture s;
        const QString out = s.root() + "/out/";
        QDir().mkpath(out);
        const QStringList listed = c.setup(s, out);
        QList<QByteArray> bytes;
        // Read before the build, as the measure for what the files must still hold after it.
        for (const QString &file : listed)
            bytes.append(readFile(file));
        s.setBox(TextBox::txtNUM_FILE, QString::number(listed.size()));
        s.build(out + "index.htm");
        const QStringList texts = s.f.fakes.messages.texts().filter("Errore nella copia delle immagini");
        // Ends the test here when there is no text, because first() below needs one.
        ASSERT_FALSE(texts.isEmpty()) << c.name;
        EXPECT_EQ(texts.first(),
                  msgA(" 58 - La destinazione e' un file dell'elenco", listed.first(), out + "dir_0001/img_001.jpg"))
            << c.name;
        // A refused copy takes no place, so the next entry is meant for img_001.jpg again and is
        // refused in its turn. That gives one message for each entry.
        EXPECT_EQ(texts.size(), listed.size()) << c.name;
        for (int i = 0; i < listed.size(); ++i)
            EXPECT_EQ(readFile(listed[i]), bytes[i]) << c.name << " " << listed[i].toStdString();
    }
}

// The page to be written is itself the one entry of the list. The build asks about the existing
// file, goes on, and then refuses to write it with the same error 58 that copies get.
TEST(AlbumFolders, ThePageNeverReplacesAListedFile)
{
    SiteFixture s;
    const QString out = s.root() + "/out/";
    QDir().mkpath(out);
    const QString page = out + "index.htm";
    writeFile(page, "la pagina elencata");
    s.addEntry(page);
    s.setBox(TextBox::txtNUM_FILE, "1");
    s.build(page);
    // Only the first two messages are compared; what the build says after them is not part of this
    // test.
    EXPECT_EQ(s.f.fakes.messages.texts().mid(0, 2),
              (QStringList{"Elenco  " + page + "  gia' esistente, continuo (S/N)",
                           "Errore in registrazione Elenco " + page
                               + "\r\r ERR= 58 - La destinazione e' un file dell'elenco"}));
    EXPECT_EQ(readFile(page), "la pagina elencata");
}

TEST(AlbumFolders, AnEntryIsTakenAsTheFilesBeforeItLeftTheFolders)
{
    // Each entry is looked for once the previous file's page and its folder's closing
    // are written, also where they write or read the entry's own folder.
    struct Case {
        const char *name;
        // Fills the list; gives the messages of the build and checks the site.
        std::function<QStringList(SiteFixture &, const QString &out)> setup;
        std::function<void(SiteFixture &, const QString &out)> check;
    };
    const Case cases[] = {
        {"a page the build has just written in the album folder",
         [](SiteFixture &s, const QString &out) {
             // With two files to a folder, f1 and f2 fill the first and f3 begins the second,
             // whose page img_001.htm is written before the fourth entry has its turn. Nothing has
             // made that page while the list is filled, so looking for all entries at the start
             // would find it missing.
             for (const QString &name : QStringList{"f1.jpg", "f2.jpg", "f3.jpg"})
                 s.addFile(QStringLiteral("foto/") + name);
             s.addEntry(out + "dir_0002/img_001.htm");  // f3's page
             return QStringList{"Visualizzo la pagina creata " + out + "index.htm (S/N) "};
         },
         [](SiteFixture &, const QString &out) {
             // The extension htm in the second reference shows that the page was found and took
             // the second place as a copy.
             EXPECT_EQ(readMenu(out + "dir_0002/menu.htm").images.mid(0, 2),
                       (QStringList{"img_001.jpg", "img_002.htm"}));
         }},
        {"a picture-page template renamed into the chosen case",
         [](SiteFixture &s, const QString &out) {
             const QString templates = s.program() + "/galventorium_default/dir_0001/";
             // Leaves the template under its name in capitals only, so the lower-case name that
             // the build looks for is not there at first.
             QFile::remove(templates + "img_001.htm");
             writeFile(templates + "IMG_001.HTM", "pagina rinominata\r\n");
             s.addFile("foto/f1.jpg");
             s.addEntry(templates + "IMG_001.HTM");
             s.addFile("foto/f3.jpg");
             // The template is missing for the first page; the rename that follows it comes
             // too late for the whole build, which reads each template once.
             const QString missing =
                 "Errore nella copia singoli HTML ERR= 53 - File non trovato\r\rCopia " + templates + "img_001.htm ";
             // f1 and f3 each stand first in a folder, so the template for place 1 is missed
             // twice. There is no message for the second entry, which was copied.
             return QStringList{missing + out + "dir_0001/img_001.htm", missing + out + "dir_0002/img_001.htm",
                                "Visualizzo la pagina creata " + out + "index.htm (S/N) "};
         },
         [](SiteFixture &s, const QString &) {
             // The old content under the lower-case name shows that the rename took place.
             EXPECT_EQ(readFile(s.program() + "/galventorium_default/dir_0001/img_001.htm"), "pagina rinominata\r\n");
         }},
    };
    for (const Case &c : cases) {
        SiteFixture s;
        const QString out = s.root() + "/out/";
        QDir().mkpath(out);
        const QStringList expected = c.setup(s, out);
        // Both cases count on two files to a folder.
        s.setBox(TextBox::txtMAX_N_FILES, "2");
        s.build(out + "index.htm");
        EXPECT_EQ(s.f.fakes.messages.texts(), expected) << c.name;
        c.check(s, out);
    }
}

// The extension is the last three characters of an entry, whatever they are. A slash among them
// would lead into another folder, so it becomes "_". The other signs stay in the name, and the
// pages must carry them without harm to their markup.
TEST(AlbumFolders, OddExtensionsStayInsideTheFolder)
{
    SiteFixture s;
    // This file has no dot, so the last three characters reach back over its folder: "a/b" gives
    // "img_001.a_b".
    s.addFile("foto/a/b", "b");
    s.addFile("foto/q.j\"g", "virgolette");
    s.addFile("foto/z.%#", "percento");
    s.addFile("foto/spazio. x", "spazio");
    s.addFile("foto/alba.🌅🌅", "alba");  // two characters of two UTF-16 units each
    // No dot here either. The last sign is one character but two UTF-16 units; counting units
    // would give "e🌊" and not "re🌊".
    s.addFile("foto/mare🌊", "mare");
    const QString out = s.root() + "/out/";
    QDir().mkpath(out);
    s.build(out + "index.htm");
    EXPECT_EQ(s.f.fakes.messages.texts().size(), 1) << s.f.fakes.messages.texts().join("|").toStdString();
    // The last three characters of each entry: "a/b", "j\"g", ".%#", ". x", ".🌅🌅", "re🌊".
    const QStringList copies = {"img_001.a_b", "img_002.j\"g", "img_003..%#",
                                "img_004.. x", "img_005..🌅🌅",  "img_006.re🌊"};
    QStringList expected = copies;
    for (int p = 1; p <= copies.size(); ++p)
        expected.append(QStringLiteral("img_00%1.htm").arg(p));
    expected << folderImages << "menu.htm"
             << "immagini.js";
    expected.sort();
    EXPECT_EQ(filesIn(out + "dir_0001"), expected);
    EXPECT_EQ(foldersIn(out), QStringList{"dir_0001"});
    // The slash has made no folder inside the album folder.
    EXPECT_EQ(foldersIn(out + "dir_0001"), QStringList());
    const Menu menu = readMenu(out + "dir_0001/menu.htm");
    for (int p = 1; p <= copies.size(); ++p) {
        const QByteArrayList page = fileLines(out + QStringLiteral("dir_0001/img_00%1.htm").arg(p));
        // linkIn gives the plain name, so the reference in the page can be compared with the name
        // on disk.
        EXPECT_EQ(linkIn(page[1]), copies[p - 1]);
        EXPECT_TRUE(page[1].startsWith("<img src=\"img_00") && page[1].endsWith("\">"));
        // Just the two quotes around the attribute's value. The quote in "j\"g" must be written in
        // another form, or it would end the value too early.
        EXPECT_EQ(page[1].count('"'), 2) << page[1].toStdString();
        EXPECT_EQ(menu.images[p - 1], copies[p - 1]);
    }
}

// Small copies are named ahead of their turn in the album folders the build makes. Where
// copies fail, those named ahead move to the places they take after all, and those whose
// turn does not come go: the site, its record, the messages and the listed files are those
// of copies named at their turns.
TEST(AlbumFolders, CopiesNamedAheadGiveTheSiteOfCopiesAtTheirTurns)
{
    // What one build leaves behind, in a form that can be compared with that of another.
    struct Built {
        QStringList messages;
        QStringList listed;
        // From the path below the output folder to the content, with folders in it too.
        std::map<QString, QByteArray> site;
        QByteArrayList recorded;
        // Renames from one img_ name to another, the sign of a copy that moved to a new place.
        QStringList renamedCopies;
    };
    // Builds one site from forty files in folders of four and gathers what is left. The two builds
    // compared below differ in the first argument alone.
    const auto build = [](bool ahead, bool upper, int count) {
        SiteFixture s;
        for (int i = 1; i <= 40; ++i)
            s.addFile(QStringLiteral("foto/f%1.jpg").arg(i, 2, 10, QChar(u'0')));
        // At every attempt: the second file, the fourth and fifth (the last of a folder
        // and the first of the next one), the 23rd and the last.
        for (const int failing : {2, 4, 5, 23, 40}) {
            // Under the name listed, and the one the build renames it to: the copy read
            // ahead reads the file under the one, the copy at its turn under the other.
            const QString name = QStringLiteral("f%1.jpg").arg(failing, 2, 10, QChar(u'0'));
            for (const QString &file : {name, inCase(name, upper)})
                s.f.fakes.fs.fail(FaultyFileSystem::Copy, FaultyFileSystem::Source, s.root() + "/foto/" + file,
                                  err::DeviceIO);
        }
        // Without failures f06 would be the second file of folder 2. With f02, f04 and f05 failing
        // it is the third of folder 1, so a copy named ahead has to move.
        s.f.fakes.fs.placeAhead = ahead;
        if (upper)
            s.upperCase();
        s.setBox(TextBox::txtMAX_N_FILES, "4");
        s.setBox(TextBox::txtNUM_FILE, QString::number(count));
        const QString out = s.root() + "/out/";
        QDir().mkpath(out);
        s.build(out + "index.htm");
        Built b;
        // Each fixture has a root of its own, which stands in the paths of the messages. A common
        // sign in its place makes the texts of two builds comparable.
        for (const QString &text : s.f.fakes.messages.texts())
            b.messages.append(QString(text).replace(s.root(), "$"));
        // Read after the build, because the build may rename the listed files into the chosen
        // case.
        b.listed = filesIn(s.root() + "/foto");
        for (QDirIterator it(out, QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString path = it.next();
            // A folder has no bytes, so a word stands for it. In this way an empty folder left
            // behind shows as well.
            b.site[QDir(out).relativeFilePath(path)] = QFileInfo(path).isDir() ? "folder" : readFile(path);
        }
        // The record's names, without the sizes and times.
        for (const QByteArray &line : readFile(out + ".galventorium-sito").split('\n'))
            b.recorded.append(line.mid(line.lastIndexOf(' ') + 1));
        // The record holds times, which can differ between two builds, so its bytes are not
        // compared; its names are, on their own.
        b.site.erase(".galventorium-sito");
        // What counts is which names are recorded, not the order in which they were written.
        std::sort(b.recorded.begin(), b.recorded.end());
        // Both paths must hold img_, so the rename of a listed file such as f01.jpg into capitals
        // does not count. Letter case is ignored because the copies may be IMG_ files.
        b.renamedCopies = s.f.fakes.fs.log.filter(
            QRegularExpression("^rename \\S*img_\\S* \\S*img_", QRegularExpression::CaseInsensitiveOption));
        return b;
    };
    // The whole list, and a count box that ends the build in the middle of a folder.
    for (const int count : {40, 30})
        for (const bool upper : {false, true}) {
            // The build with copies at their turns is the measure; the other must come to the same
            // result in each field but the renames.
            const Built atTurns = build(false, upper, count);
            const Built ahead = build(true, upper, count);
            const std::string name = (upper ? "upper case, " : "lower case, ") + std::to_string(count);
            EXPECT_EQ(ahead.messages, atTurns.messages) << name;
            EXPECT_EQ(ahead.listed, atTurns.listed) << name;
            EXPECT_EQ(ahead.recorded, atTurns.recorded) << name;
            // The loop below goes through the files of one site only. Equal sizes rule out that
            // the other has more, such as a copy named ahead whose turn never came.
            EXPECT_EQ(ahead.site.size(), atTurns.site.size()) << name;
            for (const auto &[path, bytes] : atTurns.site)
                EXPECT_EQ(ahead.site.count(path) ? ahead.site.at(path) : "(missing)", bytes)
                    << name << " " << path.toStdString();
            // Shows that the switch has an effect: with copies at their turns none is renamed, so
            // the renames of the other build come from naming ahead.
            EXPECT_TRUE(atTurns.renamedCopies.isEmpty()) << name;
            // The copies named ahead of the failures moved.
            EXPECT_FALSE(ahead.renamedCopies.isEmpty()) << name;
        }
}

}  // namespace
}  // namespace gal::test
