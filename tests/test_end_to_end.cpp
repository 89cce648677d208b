// A user's whole way through the window's numbered steps, on the real resource set.
#include "tests/site_walker.h"
#include "tests/window_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace gal::test {
namespace {

// Takes one window and one temporary folder through a user's session: empty the list, point at a
// folder, scan, drop an entry, build in lower case, build in upper case elsewhere, replace that
// build, view it. The steps depend on their order, since they start from the boxes, list and disk
// left by the ones before. Answers for dialogs are queued ahead of the click that asks for them.
// After the first two builds expectWholeSite walks the site for broken references; it also wants
// at least one reference, so a walk that found nothing cannot pass.
void expectWholeSite(const QString &root)
{
    const SiteWalk walk = walkSite(root);
    EXPECT_TRUE(walk.broken.isEmpty()) << walk.report().toStdString();
    EXPECT_GT(walk.references, 0);
}

TEST(EndToEnd, NumberedStepsFromNewListToViewer)
{
    WindowFixture f;
    QTemporaryDir work;
    const QString foto = work.path() + "/Foto/";
    writeFile(foto + "Mare.JPG", "mare");
    writeFile(foto + "Estate/Sole.gif", "sole");
    writeFile(foto + "Estate/Notte.bmp", "notte");
    writeFile(foto + "Inverno/Neve.jpg", "neve");
    writeFile(foto + "Inverno/leggimi.txt", "not a picture");
    writeFile(foto + ".nascosta.jpg", "hidden");
    const QString site1 = work.path() + "/sito/";
    const QString site2 = work.path() + "/Sito2/";
    QDir().mkpath(site1);
    QDir().mkpath(site2);
    // Gives step 1 something to remove; a list already empty would pass its check without the
    // click doing anything.
    f.window->controls().listAppend("/left/over/from/before.jpg");

    // 1. A new list.
    f.click("Command2");
    EXPECT_TRUE(f.list().isEmpty());

    // 2. Point at a file inside the folder to read.
    f.fakes.pickers.answers.enqueue(foto + "Mare.JPG");
    f.click("Command3");
    EXPECT_EQ(f.text("txtPATH_RICERCA"), foto);

    // 3. Load every picture type.
    f.click("cmdCONFERMA");
    QStringList listed = f.list();
    // A sorted copy, so this check ignores the order that the scan gave; the window's own list is
    // looked at below.
    listed.sort();
    // The search takes bmp, gif and jpg, also in upper case, and leaves out leggimi.txt and the
    // hidden .nascosta.jpg.
    EXPECT_EQ(listed,
              QStringList(
                  {foto + "Estate/Notte.bmp", foto + "Estate/Sole.gif", foto + "Inverno/Neve.jpg", foto + "Mare.JPG"}));
    EXPECT_EQ(f.list().first(), foto + "Mare.JPG") << "the folder's own files come first";
    EXPECT_EQ(f.text("txtNUM_FILE"), "4");
    EXPECT_EQ(f.text("txtMAX_PER_RIGA"), "1");
    EXPECT_TRUE(f.control("Command1")->isEnabled());
    EXPECT_FALSE(f.control("Command5")->isEnabled());

    // Remove one entry from the list, not from the disk.
    f.clickRow(f.list().indexOf(foto + "Estate/Notte.bmp"));
    f.fakes.messages.answers.enqueue(true);
    f.click("cmdCANC_FILE");
    EXPECT_EQ(f.fakes.messages.texts().last(),
              "Confermi la cancellazione di " + foto + "Estate/Notte.bmp dal solo elenco (S/N) ");
    EXPECT_EQ(f.list().size(), 3);
    EXPECT_FALSE(f.list().contains(foto + "Estate/Notte.bmp"));
    EXPECT_TRUE(QFileInfo::exists(foto + "Estate/Notte.bmp"));
    EXPECT_EQ(f.text("txtNUM_FILE"), "4") << "the counter shows the last scan";

    // 4. Build in lower case, declining to view the page.
    f.type("txtNOME_FILE_HTM", site1 + "Index.HTML");
    f.fakes.messages.clear();
    f.fakes.messages.answers.enqueue(false);
    f.click("Command1");
    EXPECT_EQ(f.fakes.messages.texts(), QStringList{"Visualizzo la pagina creata " + site1 + "index.htm (S/N) "});
    EXPECT_TRUE(QFileInfo::exists(site1 + "index.htm"));
    for (const QString &name : QStringList{"dir_0001/img_001.jpg", "dir_0001/img_001.htm", "dir_0001/menu.htm",
                                           "dir_0001/puls_sx3.jpg", "pulsante.jpg", "intestaz.htm", "sfondo_1.gif"})
        EXPECT_TRUE(QFileInfo::exists(site1 + name)) << name;
    EXPECT_EQ(readFile(site1 + "dir_0001/img_001.jpg"), "mare");
    EXPECT_FALSE(QFileInfo::exists(site1 + "dir_0002")) << "three files fit one folder of nine";
    EXPECT_TRUE(QFileInfo::exists(foto + "mare.jpg")) << "the listed file takes the chosen case";
    EXPECT_FALSE(QFileInfo::exists(foto + "Mare.JPG"));
    EXPECT_TRUE(QFileInfo::exists(foto + "Estate/Notte.bmp")) << "a file no longer listed keeps its name";
    EXPECT_TRUE(f.control("Command5")->isEnabled());
    EXPECT_TRUE(f.fakes.viewer.desktopOpened.isEmpty());
    expectWholeSite(site1);

    // Again in upper case, into the folder of a file picked for the output.
    f.click("Option1");
    f.fakes.pickers.answers.enqueue(site2 + "qualsiasi.gif");
    f.click("Command6");
    // Only the folder comes from the picked file: qualsiasi.gif is dropped and the name typed
    // before stays.
    EXPECT_EQ(f.text("txtNOME_FILE_HTM"), site2 + "Index.HTML");
    f.fakes.messages.clear();
    f.fakes.messages.answers.enqueue(true);
    f.click("Command1");
    EXPECT_EQ(f.fakes.messages.texts(), QStringList{"Visualizzo la pagina creata " + site2 + "INDEX.HTM (S/N) "});
    EXPECT_EQ(f.fakes.viewer.desktopOpened, QStringList{site2 + "INDEX.HTM"});
    // The numbers follow the list, Mare, Sole, Neve, and each copy keeps the type of its source,
    // hence GIF for the second.
    for (const QString &name : QStringList{"INDEX.HTM", "DIR_0001/IMG_001.JPG", "DIR_0001/IMG_002.GIF",
                                           "DIR_0001/IMG_003.JPG", "DIR_0001/MENU.HTM", "PULSANTE.JPG", "INTESTAZ.HTM"})
        EXPECT_TRUE(QFileInfo::exists(site2 + name)) << name;
    EXPECT_EQ(readFile(site2 + "DIR_0001/IMG_001.JPG"), "mare");
    // The file was mare.jpg after the first build, so the list must have followed that rename for
    // this build to find it.
    EXPECT_TRUE(QFileInfo::exists(foto + "MARE.JPG"));
    expectWholeSite(site2);

    // The same page once more: the existing page is replaced after a Yes.
    f.fakes.messages.clear();
    // Cleared, and the offer to view declined below, so that the only page opened later comes from
    // Command5.
    f.fakes.viewer.desktopOpened.clear();
    // Answers are used in the order of the questions: Yes to replacing, No to viewing.
    f.fakes.messages.answers.enqueue(true);
    f.fakes.messages.answers.enqueue(false);
    f.click("Command1");
    EXPECT_EQ(f.fakes.messages.texts(),
              QStringList({"Elenco  " + site2 + "INDEX.HTM  gia' esistente, continuo (S/N)",
                           "Visualizzo la pagina creata " + site2 + "INDEX.HTM (S/N) "}));
    EXPECT_EQ(f.fakes.messages.unanswered, 0);

    // 5. The viewer opens the last page built, whatever the output box says now.
    f.type("txtNOME_FILE_HTM", work.path() + "/altrove/altro.htm");
    f.click("Command5");
    EXPECT_EQ(f.fakes.viewer.desktopOpened, QStringList{site2 + "INDEX.HTM"});

    // Nothing of the sources was lost on the way.
    EXPECT_EQ(readFile(foto + "MARE.JPG"), "mare");
    // Files take the chosen case but their folder does not. Bytes found under ESTATE would make
    // the left side an empty array and fail the check; otherwise Estate is read.
    EXPECT_EQ(readFile(foto + "ESTATE/SOLE.GIF").isEmpty() ? readFile(foto + "Estate/SOLE.GIF") : QByteArray(), "sole");
    EXPECT_EQ(readFile(foto + "Inverno/NEVE.JPG"), "neve");
    EXPECT_EQ(readFile(foto + "Inverno/leggimi.txt"), "not a picture");
    EXPECT_EQ(readFile(foto + ".nascosta.jpg"), "hidden");
}

}  // namespace
}  // namespace gal::test
