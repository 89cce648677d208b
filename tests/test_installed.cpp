// The window over the program folder of an installed package, run by
// tests/package/check_package.sh as a user who cannot write that folder:
//   GAL_INSTALLED_PROGRAM_DIR=<root>/usr/lib/galventorium test_installed
#include "tests/site_walker.h"
#include "tests/window_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <unistd.h>

namespace gal::test {
namespace {

QString installedProgramFolder() { return QString::fromLocal8Bit(qgetenv("GAL_INSTALLED_PROGRAM_DIR")); }

struct Installed : ::testing::Test {
    void SetUp() override
    {
        ASSERT_FALSE(program.isEmpty()) << "GAL_INSTALLED_PROGRAM_DIR names no program folder";
        ASSERT_TRUE(QFileInfo::exists(program + "/MENU.HTM")) << program.toStdString();
        ASSERT_NE(::access(QFile::encodeName(program).constData(), W_OK), 0)
            << "the program folder must be read-only for this user, as an installed one is";
        // The user's own home and pictures folders, as the package check sets them up.
        f = std::make_unique<WindowFixture>(1024, program, true);
        writeFile(work.path() + "/Foto/Mare/alba.jpg", "alba");
        writeFile(work.path() + "/Foto/Mare/onde.jpg", "onde");
        writeFile(work.path() + "/Foto/Monti/neve.gif", "neve");
        f->type("txtPATH_RICERCA", work.path() + "/Foto/");
        f->click("cmdCONFERMA");
        ASSERT_EQ(f->text("txtNUM_FILE"), "3");
        f->fakes.messages.clear();
        f->fakes.messages.defaultAnswer = false;  // the offer to view the page
    }

    const QString program = installedProgramFolder();
    QTemporaryDir work;
    std::unique_ptr<WindowFixture> f;
};

void expectWholeSite(const QString &root)
{
    const SiteWalk walk = walkSite(root);
    EXPECT_TRUE(walk.broken.isEmpty()) << walk.report().toStdString();
    EXPECT_GT(walk.references, 0);
    for (const QString &name : QStringList{"index.htm", "intestaz.htm", "pulsante.jpg", "dir_0001/menu.htm",
                                           "dir_0001/img_001.htm", "dir_0001/img_003.gif", "dir_0001/puls_dx3.jpg"})
        EXPECT_TRUE(QFileInfo::exists(root + "/" + name)) << name;
}

TEST_F(Installed, BuildsASiteFromItsProgramFolder)
{
    const QString site = work.path() + "/Sito";
    QDir().mkpath(site);
    f->type("txtNOME_FILE_HTM", site + "/index.htm");
    f->click("Command1");
    EXPECT_EQ(f->fakes.messages.texts(), QStringList{"Visualizzo la pagina creata " + site + "/index.htm (S/N) "});
    expectWholeSite(site);
}

// The first build as a new user makes it: at the start value, with no box but the offer,
// into the pictures folder that the desktop names (~/Immagini here).
TEST_F(Installed, DefaultOutputGoesBelowThePicturesFolder)
{
    const QString folder = QDir::homePath() + "/Immagini/Galventorium/";
    EXPECT_EQ(f->text("txtNOME_FILE_HTM"), folder + "index.htm");
    f->click("Command1");
    EXPECT_EQ(f->fakes.messages.texts(), QStringList{"Visualizzo la pagina creata " + folder + "index.htm (S/N) "});
    expectWholeSite(folder);
    EXPECT_EQ(readFile(folder + "dir_0001/img_001.jpg"), "alba");
    EXPECT_FALSE(QFileInfo::exists(program + "/index.htm"));
}

// A page asked for in the program folder, which the user cannot write: the recovery takes
// the page and its album folders to the program's folder below the home folder.
TEST_F(Installed, PageInTheProgramFolderEndsInTheFallbackFolder)
{
    const QString fallback = QDir::homePath() + "/Galventorium";
    const QString page = program + "/index.htm";
    f->type("txtNOME_FILE_HTM", page);
    f->click("Command1");
    EXPECT_EQ(
        f->fakes.messages.texts(),
        QStringList({"Errore in registrazione Elenco (forse e' un CD-ROM) " + page
                         + "\r\rTento di registrare sul disco C: \r\r ERR= 75 - Errore di accesso al percorso/file",
                     "Errore in registrazione Elenco (non esiste stessa cartella) " + fallback + page
                         + "\r\rTento di registrare sul disco con il nome C:\\index.htm \r\r ERR= 76 - Percorso "
                           "non trovato",
                     "Visualizzo la pagina creata " + fallback + "/index.htm (S/N) "}));
    expectWholeSite(fallback);
    EXPECT_EQ(readFile(fallback + "/dir_0001/img_001.jpg"), "alba");
    EXPECT_TRUE(f->fakes.progress.view().line1.contains("2 avvisi")) << f->fakes.progress.view().line1.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir::homePath() + "/index.htm")) << "nothing beside the home folder's own files";
    EXPECT_FALSE(QFileInfo::exists(page));
    EXPECT_FALSE(QFileInfo::exists(program + "/dir_0001"));

    // Built again and kept: No names the kept page, and no box about the program folder.
    f->fakes.messages.clear();
    f->fakes.messages.answers << false;
    f->type("txtNOME_FILE_HTM", fallback + "/index.htm");
    f->click("Command1");
    EXPECT_EQ(f->fakes.messages.texts(),
              QStringList({"Elenco  " + fallback + "/index.htm  gia' esistente, continuo (S/N)",
                           "Visualizzo la pagina creata " + fallback + "/index.htm (S/N) "}));
}

}  // namespace
}  // namespace gal::test
