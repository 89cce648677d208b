#include "pickers.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

namespace gal::test {
namespace {

const QString caption = QStringLiteral("Ricerca cartelle/directory contenenti Foto/Film/Suoni");

TEST(FolderPicker, TakesTheFolderOfThePickedFile)
{
    const struct {
        const char *why;
        const char *box;
        const char *picked;  // nullptr: cancelled
        const char *boxAfter;
        const char *startFolder;
        const char *corrente;
    } cases[] = {
        {"picked file gives its folder", "/foto/*.*", "/viaggi/roma/a1.jpg", "/viaggi/roma/", "/foto/", "/viaggi/roma/"},
        {"cancel keeps the box but sets the base folder", "/foto/mare/x", nullptr, "/foto/mare/x", "/foto/mare/", "/foto/mare/"},
        {"box without a separator starts nowhere", "foto", nullptr, "foto", "", ""},
        {"picked name without a folder puts the old folder back", "/foto/*.*", "a1.jpg", "/foto/", "/foto/", "/foto/"},
        {"blanks around the pick are dropped", "/foto/", "  /viaggi/a1.jpg  ", "/viaggi/", "/foto/", "/viaggi/"},
        {"only blanks count as cancelled", "/foto/", "   ", "/foto/", "/foto/", "/foto/"},
    };
    for (const auto &c : cases) {
        for (const QString &button : QStringList{"Command3", "Command7"}) {
            WindowFixture f;
            f.window->controls().setText(TextBox::txtPATH_RICERCA, QString::fromUtf8(c.box));
            if (c.picked)
                f.fakes.pickers.answers.enqueue(QString::fromUtf8(c.picked));
            f.click(button);
            EXPECT_EQ(f.text("txtPATH_RICERCA"), QString::fromUtf8(c.boxAfter)) << c.why << " " << button;
            EXPECT_EQ(f.state.Path_Corrente, QString::fromUtf8(c.corrente)) << c.why << " " << button;
            ASSERT_EQ(f.fakes.pickers.calls.size(), 1) << c.why;
            const FakePickers::Call &call = f.fakes.pickers.calls.first();
            EXPECT_FALSE(call.standardDialog);
            EXPECT_EQ(call.caption, caption);
            EXPECT_EQ(call.startFolder, QString::fromUtf8(c.startFolder)) << c.why;
            EXPECT_EQ(call.pattern1, "*.*");
            EXPECT_EQ(call.pattern2, "*.*");
            EXPECT_EQ(call.mode, 1);
            EXPECT_EQ(f.fakes.messages.beeps(), 1) << "a beep before the picker";
            EXPECT_GE(f.fakes.events.calls, 1) << "the window repaints before the result is used";
        }
    }
}

TEST(OutputPicker, MovesThePageIntoThePickedFolder)
{
    const QString program = QStringLiteral(GAL_PROGRAM_DIR);
    const struct {
        const char *why;
        const char *box;
        const char *picked;
        QString boxAfter;
        QString corrente;
    } cases[] = {
        {"the page keeps its name", "/sito/index.htm", "/web/x.gif", "/web/index.htm", "/web/"},
        {"cancel sets the base folder to the program folder", "/sito/index.htm", nullptr, "/sito/index.htm", program + "/"},
        {"a box without a separator is all file name", "album.htm", "/web/x.gif", "/web/album.htm", "/web/"},
        {"a pick without a folder moves the page to the program folder", "/sito/index.htm", "x.gif",
         program + "/index.htm", program + "/"},
    };
    for (const auto &c : cases) {
        WindowFixture f;
        f.window->controls().setText(TextBox::txtNOME_FILE_HTM, QString::fromUtf8(c.box));
        if (c.picked)
            f.fakes.pickers.answers.enqueue(QString::fromUtf8(c.picked));
        f.click("Command6");
        EXPECT_EQ(f.text("txtNOME_FILE_HTM"), c.boxAfter) << c.why;
        EXPECT_EQ(f.state.Path_Corrente, c.corrente) << c.why;
        ASSERT_EQ(f.fakes.pickers.calls.size(), 1);
        EXPECT_TRUE(f.fakes.pickers.calls.first().standardDialog);
        EXPECT_EQ(f.fakes.pickers.calls.first().startFolder, program + "/");
        EXPECT_EQ(f.fakes.pickers.calls.first().pattern1, "*.*");
        EXPECT_EQ(f.fakes.messages.beeps(), 1);
    }
}

TEST(ResultViewer, OpensTheLastBuiltPage)
{
    WindowFixture f;
    f.window->controls().setEnabled(Button::Command5, true);
    f.click("Command5");
    EXPECT_TRUE(f.fakes.viewer.desktopOpened.isEmpty()) << "nothing before a build";
    EXPECT_TRUE(f.fakes.viewer.commandOpened.isEmpty());

    f.state.Path_Output = "/sito/";
    f.state.Nome_Pagina = "index.htm";
    f.window->controls().setText(TextBox::txtNOME_FILE_HTM, "/altrove/altro.htm");
    f.click("Command5");
    EXPECT_EQ(f.fakes.viewer.desktopOpened, QStringList{"/sito/index.htm"});
    EXPECT_TRUE(f.fakes.viewer.commandOpened.isEmpty()) << "no fallback when the first way works";

    f.fakes.viewer.desktopWorks = false;
    f.fakes.viewer.commandWorks = false;
    f.click("Command5");
    EXPECT_EQ(f.fakes.viewer.commandOpened, QStringList{"/sito/index.htm"}) << "the command line as fallback";
    EXPECT_TRUE(f.fakes.messages.shown.isEmpty()) << "the viewer shows no message";
}

}  // namespace
}  // namespace gal::test
