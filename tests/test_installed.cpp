// The window over the program folder of an installed package, run by
// tests/package/check_package.sh as a user who cannot write that folder:
//   GAL_INSTALLED_PROGRAM_DIR=<root>/usr/lib/galventorium test_installed
#include "site_walker.h"
#include "window_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <unistd.h>

namespace gal::test {
namespace {

QString installedProgramFolder()
{
    return QString::fromLocal8Bit(qgetenv("GAL_INSTALLED_PROGRAM_DIR"));
}

struct Installed : ::testing::Test {
    void SetUp() override
    {
        ASSERT_FALSE(program.isEmpty()) << "GAL_INSTALLED_PROGRAM_DIR names no program folder";
        ASSERT_TRUE(QFileInfo::exists(program + "/MENU.HTM")) << program.toStdString();
        ASSERT_NE(::access(QFile::encodeName(program).constData(), W_OK), 0)
            << "the program folder must be read-only for this user, as an installed one is";
        f = std::make_unique<WindowFixture>(1024, program);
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
    for (const QString &name : QStringList{"index.htm", "intestaz.htm", "pulsante.jpg", "dir_0001/menu.htm", "dir_0001/img_001.htm",
                             "dir_0001/img_003.gif", "dir_0001/puls_dx3.jpg"})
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

// The start value names the page in the program folder, which the user cannot write: the
// recovery takes the page and its album folders to the home folder.
TEST_F(Installed, DefaultOutputEndsInTheHomeFolder)
{
    const QString home = f->home.path();
    const QString page = program + "/index.htm";
    EXPECT_EQ(f->text("txtNOME_FILE_HTM"), page);
    f->click("Command1");
    EXPECT_EQ(f->fakes.messages.texts(),
              QStringList({"Errore in registrazione Elenco (forse e' un CD-ROM) " + page
                               + "\r\rTento di registrare sul disco C: \r\r ERR= 75 - Errore di accesso al percorso/file",
                           "Errore in registrazione Elenco (non esiste stessa cartella) " + home + page
                               + "\r\rTento di registrare sul disco con il nome C:\\index.htm \r\r ERR= 76 - Percorso "
                                 "non trovato",
                           "Visualizzo la pagina creata " + home + "/index.htm (S/N) "}));
    expectWholeSite(home);
    EXPECT_EQ(readFile(home + "/dir_0001/img_001.jpg"), "alba");
    EXPECT_FALSE(QFileInfo::exists(page));
    EXPECT_FALSE(QFileInfo::exists(program + "/dir_0001"));
}

}  // namespace
}  // namespace gal::test
