// Whole sites built by the real window from the program's own resource set, read page by
// page: every reference must find its file on disk, letter for letter.

#include "generation/album_naming.h"
#include "tests/site_walker.h"
#include "tests/window_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace gal::test {
namespace {

// The walker itself, on a small site written by hand: it must see what is wrong.
TEST(SiteWalker, FindsEveryReferenceThatMissesItsFile)
{
    QTemporaryDir root;
    const QString r = root.path();
    writeFile(r + "/index.htm");
    writeFile(r + "/dir_0001/img_001.jpg");
    writeFile(r + "/dir_0001/img_001.htm");
    writeFile(r + "/dir_0001/menu.htm");
    writeFile(r + "/dir_0001/a b&c#d.wav");
    writeFile(r + "/sfondo.gif");

    const struct {
        const char *reference;  // written into dir_0001/page.htm
        bool broken;
    } rows[] = {
        {"<a href=\"img_001.jpg\">", false},
        {"<a href=\"IMG_001.JPG\">", true},  // another case is another file
        {"<a HREF='../dir_0001/menu.htm#top'>", false},
        {"<img src=../index.htm>", false},
        {"<a href=\"../DIR_0001/menu.htm\">", true},
        {"<a href=\"../../outside.htm\">", true},
        {"<a href=\"/etc/passwd\">", true},
        {"<a href=\"../dir_0001\">", true},  // a folder is not a page
        {"<a href=\"img_002.jpg\">", true},
        {"<a href=\"a%20b%26c%23d.wav\">", false},
        {"<a href=\"a b&amp;c%23d.wav?x=1\">", false},
        {"<a href=\"a b&c#d.wav\">", true},  // the # cuts the name
        {"<a href=\"http://example.org/x\"><a href=\"#top\"><a href=\"mailto:x@y\">", false},
        {"<td background=\"../SFONDO.GIF\">", true},
        {"<style>body { background: url('../sfondo.gif'); }</style>", false},
        {"<div style=\"background: url(../nessuno.gif)\">", true},
        {"<script>var a = '<img src=\"nothing.jpg\">';</script>", false},  // scripts are not read as markup
        {"<!-- <img src=\"nothing.jpg\"> -->", false},
        {"<span data-img=\"img_001.jpg\">", false},  // filled in: file and page exist
        {"<span data-img=\"img_002.JPG\">", false},  // left alone: never shown
        {"<span data-img=\"img_002.jpg\">", true},  // filled in, but no such file
        {"<span data-img=\"IMG_001.JPG\">", true},
        {"<span data-img=\"immagine.jpg\">", true},
        {"<span data-cart=\"../dir_000s/menu.htm\">", false},
        {"<span data-cart=\"../dir_0002/menu.htm\">", true},
        {"<body data-icona=\"../foto.jpg\">", true},
    };
    for (const auto &row : rows) {
        writeFile(r + "/dir_0001/page.htm", QByteArray("<html><body>\r\n") + row.reference + "\r\n</body></html>\r\n");
        const SiteWalk walk = walkSite(r);
        EXPECT_EQ(walk.broken.isEmpty(), !row.broken) << row.reference << "\n" << walk.report().toStdString();
        EXPECT_EQ(walk.pages,
                  (QStringList{"dir_0001/img_001.htm", "dir_0001/menu.htm", "dir_0001/page.htm", "index.htm"}));
    }

    // The list of web images that a page loads: every image it names must be there.
    writeFile(r + "/dir_0001/img_001_anteprima.jpg");
    writeFile(r + "/dir_0001/page.htm", "<html><body><script src=\"immagini.js\"></script></body></html>\r\n");
    const struct {
        const char *list;
        bool broken;
        int images;
    } lists[] = {
        {"var IMMAGINI = {\r\n\"1\": {\"anteprima\": [\"img_001_anteprima.jpg\", 360, 270], \"originale\": [4000, "
         "3000]}\r\n};",
         false, 1},
        {"var IMMAGINI = {\r\n\"1\": {\"anteprima\": [\"img_001.jpg\", 240, 160], \"schermo\": "
         "[\"img_001_anteprima.jpg\", "
         "240, 160], \"originale\": [240, 160]}\r\n};",
         false, 2},
        {"var IMMAGINI = {\r\n};", false, 0},
        {"var IMMAGINI = {\"1\": {\"anteprima\": [\"IMG_001_ANTEPRIMA.JPG\", 360, 270], \"originale\": [1, 1]}};", true,
         1},
        {"var IMMAGINI = {\"1\": {\"anteprima\": [\"img_001_anteprima.jpg\", 360, 270], \"schermo\": "
         "[\"img_001_schermo.jpg\", 2048, 1536], \"originale\": [1, 1]}};",
         true, 2},
        {"var IMMAGINI = {\"1\": {\"anteprima\": [\"img_001_anteprima.jpg\"], \"originale\": [1, 1]}};", true, 0},
        {"var IMMAGINI = {\"1\": {\"anteprima\": [\"img_001_anteprima.jpg\", 360, 270]}};", true, 1},
        {"var IMMAGINI = {\"1\": ", true, 0},
    };
    for (const auto &row : lists) {
        writeFile(r + "/dir_0001/immagini.js", row.list);
        const SiteWalk walk = walkSite(r);
        EXPECT_EQ(walk.broken.isEmpty(), !row.broken) << row.list << "\n" << walk.report().toStdString();
        EXPECT_EQ(walk.webImages, row.images) << row.list;
        EXPECT_TRUE(walk.targets.contains("dir_0001/immagini.js"));
    }
    QFile::remove(r + "/dir_0001/immagini.js");
    EXPECT_FALSE(walkSite(r).broken.isEmpty()) << "a list of images that is not there";
}

struct Site {
    const char *name;
    bool upper;
    int max;
    QStringList files;  // below the input folder, in list order
    bool check1 = false;
    bool check2 = false;
};

void PrintTo(const Site &site, std::ostream *os) { *os << site.name; }

QStringList ordinaryFiles(int count)
{
    // Pictures of every kind the scan knows, the extensions in either case, and sounds and
    // films among them.
    const QStringList kinds = {"jpg", "JPG", "gif", "bmp", "jpeg", "wav", "tif", "jpg", "mp3", "Jpg", "avi", "wmf"};
    QStringList files;
    for (int i = 1; i <= count; ++i)
        files.append(QString("gita %1/foto_%2.%3").arg((i - 1) / 7 + 1).arg(i).arg(kinds[(i - 1) % kinds.size()]));
    return files;
}

const QStringList oddFiles = {
    "vacanze 2024/mare blu.jpg",
    "città/perché è.jpg",
    "virgolette/\"detto\" 'così'.gif",
    "a&b/x & y.bmp",
    "suoni e voci/canto & ballo #1?.wav",  // the first of folder 2 with M = 4: its cell links to it
    "meno/<tag> > <.jpg",
    "hash/#1 #2.jpg",
    "cento/100% 50%.jpg",
    "domande/perché?.jpg",
    "strani/nota.\"&#",  // its last three characters become the extension of its copy
    "strani/x%41.mp3",
    "ultimo/fine.JPG",
    "emoji/alba.🌅🌅",  // characters of two UTF-16 units each
};

class SiteLinks : public ::testing::TestWithParam<Site> {};

TEST_P(SiteLinks, EveryReferenceFindsItsFileAndEveryAlbumFileIsReached)
{
    const Site &site = GetParam();
    WindowFixture f;
    f.fakes.messages.defaultAnswer = false;  // the offer to view the page
    QTemporaryDir input, output;
    for (const QString &file : site.files) {
        const QString path = input.path() + u'/' + file;
        writeFile(path, "data of " + file.toUtf8());
        f.window->controls().listAppend(path);
    }
    f.window->controls().setText(TextBox::txtNUM_FILE, QString::number(site.files.size()));
    f.window->controls().setText(TextBox::txtMAX_N_FILES, QString::number(site.max));
    f.window->controls().setText(TextBox::txtNOME_FILE_HTM, output.path() + "/index.htm");
    f.state.Path_Corrente = input.path() + u'/';
    if (site.upper)
        f.click("Option1");
    if (site.check1)
        f.click("Check1");
    if (site.check2)
        f.click("Check2");
    f.window->controls().setEnabled(Button::Command1, true);
    f.click("Command1");
    ASSERT_EQ(f.fakes.messages.texts().size(), 1) << f.fakes.messages.texts().join("\n").toStdString();
    ASSERT_TRUE(f.fakes.messages.texts().first().startsWith("Visualizzo la pagina creata"));

    const SiteWalk walk = walkSite(output.path());
    EXPECT_TRUE(walk.broken.isEmpty()) << walk.report().toStdString();

    const auto cased = [&site](const QString &name) { return site.upper ? name.toUpper() : name.toLower(); };
    const int folders = (int(site.files.size()) + site.max - 1) / site.max;
    EXPECT_TRUE(walk.pages.contains(cased("index.htm")));
    // The index, the four template copies beside it, the menus and the picture pages.
    EXPECT_EQ(walk.pages.size(), 5 + folders + site.files.size()) << walk.pages.join(" ").toStdString();
    // Copies, picture pages, menus and button images: each one is reached by a reference.
    int albumFiles = 0;
    for (QDirIterator it(output.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = QDir(output.path()).relativeFilePath(it.next());
        if (!file.contains(u'/'))
            continue;
        ++albumFiles;
        EXPECT_TRUE(walk.targets.contains(file)) << file.toStdString() << " is reached by no reference";
    }
    // These files are no pictures: besides its copies and pages, each folder has its five
    // images, its menu and the list of its web images, which is empty.
    EXPECT_EQ(albumFiles, 2 * site.files.size() + 7 * folders);
    for (const QString &name : QStringList{"pulsante.jpg", "sfondo_1.gif", "foto-1a.jpg", "music-1a.jpg"}) {
        if (name == "sfondo_1.gif" && site.check1)
            continue;
        EXPECT_TRUE(walk.targets.contains(cased(name))) << name;
    }
    // The menus' references past the folder's files and most next-folder markers of the
    // picture pages stay as the template has them.
    EXPECT_GT(walk.leftAlone, folders * (naming::maxPosition - site.max));
}

INSTANTIATE_TEST_SUITE_P(
    BothCases, SiteLinks,
    ::testing::Values(Site{"lower_m9_20_files", false, 9, ordinaryFiles(20)},
                      Site{"upper_m9_20_files", true, 9, ordinaryFiles(20)},
                      Site{"lower_m9_18_files_last_folder_full", false, 9, ordinaryFiles(18)},
                      Site{"lower_m4_11_files", false, 4, ordinaryFiles(11)},
                      Site{"upper_m4_11_files", true, 4, ordinaryFiles(11)},
                      Site{"lower_m4_odd_names", false, 4, oddFiles}, Site{"upper_m4_odd_names", true, 4, oddFiles},
                      Site{"lower_m1_3_files", false, 1, ordinaryFiles(3)},
                      Site{"upper_m9_without_background_and_title", true, 9, ordinaryFiles(10), true, true},
                      Site{"lower_m4_without_background", false, 4, ordinaryFiles(6), true, false}),
    [](const ::testing::TestParamInfo<Site> &row) { return std::string(row.param.name); });

// Sites whose copies failed, or whose list was trimmed after the count box was filled:
// the folders that took files form the whole chain, and nothing leads past them.
TEST(FailedCopies, TheSiteLeadsOnlyToWhatWasWritten)
{
    const struct {
        const char *name;
        bool upper;
        int max;
        int files;
        QList<int> failing;  // list positions whose files are gone when the build copies them
        int trimmed = 0;  // entries removed from the end of the list after the count box was filled
        QStringList folders;
    } rows[] = {
        {"first of a folder", false, 4, 10, {5}, 0, {"dir_0001", "dir_0002", "dir_0003"}},
        {"first of a folder", true, 4, 10, {5}, 0, {"DIR_0001", "DIR_0002", "DIR_0003"}},
        {"middle of folders", false, 4, 10, {2, 7}, 0, {"dir_0001", "dir_0002"}},
        {"last of a full folder", false, 4, 9, {4}, 0, {"dir_0001", "dir_0002"}},
        {"end of the list, where a folder would begin", false, 9, 10, {10}, 0, {"dir_0001"}},
        {"end of the list, where a folder would begin", true, 9, 10, {10}, 0, {"DIR_0001"}},
        {"end of the list, in the middle of a folder", false, 4, 7, {7}, 0, {"dir_0001", "dir_0002"}},
        {"end of the list, several", false, 3, 8, {6, 7, 8}, 0, {"dir_0001", "dir_0002"}},
        {"every copy", false, 4, 3, {1, 2, 3}, 0, {}},
        {"a trimmed list", false, 9, 10, {}, 1, {"dir_0001"}},
        {"a trimmed list", true, 4, 10, {}, 2, {"DIR_0001", "DIR_0002"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.name) + (row.upper ? ", upper case" : ", lower case"));
        WindowFixture f;
        QTemporaryDir input, output;
        const QStringList files = ordinaryFiles(row.files);
        QStringList paths;
        for (const QString &file : files) {
            paths.append(input.path() + u'/' + file);
            writeFile(paths.last(), "data of " + file.toUtf8());
            f.window->controls().listAppend(paths.last());
        }
        f.window->controls().setText(TextBox::txtNUM_FILE, QString::number(row.files));
        for (int i = 0; i < row.trimmed; ++i) {
            f.clickRow(f.window->controls().listCount() - 1);
            f.fakes.messages.answers << true;
            f.click("cmdCANC_FILE");
        }
        ASSERT_EQ(f.window->controls().listCount(), row.files - row.trimmed);
        ASSERT_EQ(f.text("txtNUM_FILE"), QString::number(row.files)) << "the count box stays as the scan left it";
        f.fakes.messages.clear();
        for (const int position : row.failing)
            QFile::remove(paths[position - 1]);
        f.fakes.messages.defaultAnswer = false;
        f.window->controls().setText(TextBox::txtMAX_N_FILES, QString::number(row.max));
        f.window->controls().setText(TextBox::txtNOME_FILE_HTM, output.path() + "/index.htm");
        f.state.Path_Corrente = input.path() + u'/';
        if (row.upper)
            f.click("Option1");
        f.window->controls().setEnabled(Button::Command1, true);
        f.click("Command1");

        const QStringList texts = f.fakes.messages.texts();
        EXPECT_EQ(texts.filter("Errore nella copia delle immagini ERR= 53").size(), row.failing.size());
        EXPECT_EQ(texts.size(), row.failing.size() + 1) << texts.join("\n").toStdString();
        EXPECT_EQ(QDir(output.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), row.folders);

        const SiteWalk walk = walkSite(output.path());
        EXPECT_TRUE(walk.broken.isEmpty()) << walk.report().toStdString();
        // Every copy, page, menu and image of the folders is reached from the index.
        for (QDirIterator it(output.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString file = QDir(output.path()).relativeFilePath(it.next());
            if (file.contains(u'/')) {
                EXPECT_TRUE(walk.targets.contains(file)) << file.toStdString() << " is reached by no reference";
            }
        }
    }
}

}  // namespace
}  // namespace gal::test
