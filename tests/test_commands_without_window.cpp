// The commands of the logic libraries driven through the control interface alone, as any
// window could offer it: a whole build, and a scan.
#include "generation/build_command.h"
#include "medialist/list_commands.h"
#include "tests/fakes/fake_form.h"
#include "tests/fakes/fakes.h"
#include "tests/site_files.h"

#include <QDir>
#include <QTemporaryDir>

namespace gal::test {
namespace {

// Drives a build and a scan by calling the command classes on a fake form, with no window behind
// it. Each case makes a fresh Commands, fills the form's boxes and list, calls one click method,
// then reads the outcome from the form, the recorded messages or the files on disk. A command is
// handed the form, the shared state and the platform together, so what a test puts there has to be
// in place before the call. The platform is made from the fakes, which therefore are declared
// ahead of it.
struct Commands {
    FakeForm form;
    FakePlatform fakes;
    Platform platform = fakes.platform();
    SharedState state;
    QTemporaryDir program, home, work;

    Commands()
    {
        writeProgramFolder(program.path());
        fakes.fs.programDir = program.path();
        fakes.fs.homeDir = home.path();
    }
    QString addFile(const QString &relative)
    {
        const QString path = work.path() + u'/' + relative;
        writeFile(path, "data of " + relative.toUtf8());
        form.list.append(path);
        return path;
    }
};

// The page of a build through the form is the page the window's build writes, line for line.
TEST(WithoutWindow, ABuildWritesThePageAndLocksTheFormWhileItRuns)
{
    const struct {
        bool upper;
        QString box;
        QString page;
        QString expected;
    } cases[] = {
        {false, "Album.HTML", "album.htm", "page_lower.htm"},
        {true, "index.htm", "INDEX.HTM", "page_upper.htm"},
    };
    for (const auto &c : cases) {
        Commands t;
        t.form.upper = c.upper;
        const QString base = t.work.path() + "/foto/";
        t.addFile("foto/Mare.jpg");
        t.addFile("foto/musica/Canto.mp3");
        t.addFile("foto/Isola.jpg");
        t.state.Path_Corrente = base;
        // No scan has run to set the count, so it is given by hand and matches the three files
        // added above.
        t.form.setText(TextBox::txtNUM_FILE, "3");
        t.form.setText(TextBox::txtMAX_N_FILES, "1");
        t.form.setText(TextBox::txtMAX_PER_RIGA, "2");
        t.form.setText(TextBox::txtNOME_FILE_HTM, base + c.box);
        // Off beforehand, so that finding it on at the end proves that the build enabled it.
        t.form.setEnabled(Button::Command5, false);
        QList<int> locks;
        t.fakes.events.hook = [&] { locks.append(t.form.lockDepth); };

        BuildCommand(t.form, t.state, t.platform).Command1_Click();

        EXPECT_EQ(fileLines(base + c.page), fileLines(QStringLiteral(GAL_SOURCE_DIR "/tests/data/") + c.expected))
            << c.page;
        EXPECT_EQ(t.fakes.messages.texts(), QStringList{"Visualizzo la pagina creata " + base + c.page + " (S/N) "});
        // With no samples the comparison below would set an empty list against an empty list and
        // pass.
        ASSERT_FALSE(locks.isEmpty());
        EXPECT_EQ(locks, QList<int>(locks.size(), 1)) << "locked once while the build runs";
        EXPECT_EQ(t.form.lockDepth, 0);
        EXPECT_TRUE(t.form.isEnabled(Button::Command5)) << "the built page can be viewed";
    }
}

// A scan fills the form's list and its count, and proposes the cells per row.
TEST(WithoutWindow, AScanFillsTheList)
{
    Commands t;
    t.fakes.screen.width = 1024;
    QDir().mkpath(t.work.path() + "/foto/mare");
    for (const QString &name : QStringList{"foto/b.jpg", "foto/a.JPG", "foto/mare/c.jpg", "foto/nota.txt"})
        writeFile(t.work.path() + u'/' + name);
    t.form.setText(TextBox::txtPATH_RICERCA, t.work.path() + "/foto/");
    t.form.setText(TextBox::txtESTENSIONE, "jpg");
    t.form.setEnabled(Button::Command1, false);

    ListCommands(t.form, t.state, t.platform).cmdCONFERMA_Click();

    const QString foto = t.work.path() + "/foto/";
    // a.JPG matches jpg despite its upper case, nota.txt is left out, and the folder's own files
    // come sorted before those of mare, though b.jpg was written first.
    EXPECT_EQ(t.form.list, (QStringList{foto + "a.JPG", foto + "b.jpg", foto + "mare/c.jpg"}));
    EXPECT_EQ(t.form.text(TextBox::txtNUM_FILE), "3");
    EXPECT_EQ(t.form.text(TextBox::txtMAX_PER_RIGA), "1") << "few entries: one cell a row";
    EXPECT_TRUE(t.form.isEnabled(Button::Command1));
    EXPECT_EQ(t.fakes.messages.beeps(), 1);
}

}  // namespace
}  // namespace gal::test
