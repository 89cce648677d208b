/*
 * Clicks the main window's browse and view buttons and checks what ends up in its text boxes and
 * shared state. The first three tests run on fakes: picker answers are queued before the click,
 * and the recorded calls are read after it. The last two put Qt's own file dialog behind the same
 * buttons. That dialog blocks inside the click, so the user's actions are armed beforehand on a
 * timer, which finds the open dialog and plays them through a small helper holding keys and mouse
 * clicks. Whatever the actions use must therefore stay alive until the click returns.
 */
#include "app/pickers.h"
#include "platform/qt/qt_platform.h"
#include "tests/window_fixture.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <functional>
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
        {"picked file gives its folder", "/foto/*.*", "/viaggi/roma/a1.jpg", "/viaggi/roma/", "/foto/",
         "/viaggi/roma/"},
        {"cancel keeps the box but sets the base folder", "/foto/mare/x", nullptr, "/foto/mare/x", "/foto/mare/",
         "/foto/mare/"},
        {"box without a separator starts nowhere", "foto", nullptr, "foto", "", ""},
        {"picked name without a folder puts the old folder back", "/foto/*.*", "a1.jpg", "/foto/", "/foto/", "/foto/"},
        {"blanks around the pick are dropped", "/foto/", "  /viaggi/a1.jpg  ", "/viaggi/", "/foto/", "/viaggi/"},
        {"only blanks count as cancelled", "/foto/", "   ", "/foto/", "/foto/", "/foto/"},
    };
    for (const auto &c : cases) {
        // Both buttons must behave alike. Each gets a new window, because a pick changes the box
        // and the current path that the next click would start from.
        for (const QString &button : QStringList{"Command3", "Command7"}) {
            WindowFixture f;
            f.window->controls().setText(TextBox::txtPATH_RICERCA, QString::fromUtf8(c.box));
            // A cancelled row queues nothing, so the fake has no answer to give. The row with only
            // blanks does queue its text, which tests the trimming in the window's code.
            if (c.picked)
                f.fakes.pickers.answers.enqueue(QString::fromUtf8(c.picked));
            f.click(button);
            EXPECT_EQ(f.text("txtPATH_RICERCA"), QString::fromUtf8(c.boxAfter)) << c.why << " " << button;
            // The current path changes even on cancel: it then takes the folder of the box, while
            // the box keeps its full text.
            EXPECT_EQ(f.state.Path_Corrente, QString::fromUtf8(c.corrente)) << c.why << " " << button;
            // Asserted rather than expected, since first() below needs a non-empty list. A failure
            // here ends the whole test, including the remaining rows.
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
    // Has no trailing separator, so the rows add one. Expected values built from it are the reason
    // boxAfter and corrente are QString here and not plain literals.
    const QString program = QStringLiteral(GAL_PROGRAM_DIR);
    const struct {
        const char *why;
        const char *box;
        const char *picked;
        QString boxAfter;
        QString corrente;
    } cases[] = {
        {"the page keeps its name", "/sito/index.htm", "/web/x.gif", "/web/index.htm", "/web/"},
        {"cancel sets the base folder to the program folder", "/sito/index.htm", nullptr, "/sito/index.htm",
         program + "/"},
        {"a box without a separator is all file name", "album.htm", "/web/x.gif", "/web/album.htm", "/web/"},
        {"a pick without a folder moves the page to the program folder", "/sito/index.htm", "x.gif",
         program + "/index.htm", program + "/"},
    };
    // The result joins the folder of the pick with the file name of the box: "/sito/index.htm" and
    // "/web/x.gif" give "/web/index.htm". The picked file's own name is dropped.
    for (const auto &c : cases) {
        WindowFixture f;
        f.window->controls().setText(TextBox::txtNOME_FILE_HTM, QString::fromUtf8(c.box));
        if (c.picked)
            f.fakes.pickers.answers.enqueue(QString::fromUtf8(c.picked));
        f.click("Command6");
        EXPECT_EQ(f.text("txtNOME_FILE_HTM"), c.boxAfter) << c.why;
        // On cancel this is the program folder, not the folder of the box as with the search
        // folder's picker.
        EXPECT_EQ(f.state.Path_Corrente, c.corrente) << c.why;
        ASSERT_EQ(f.fakes.pickers.calls.size(), 1);
        EXPECT_TRUE(f.fakes.pickers.calls.first().standardDialog);
        // The start folder does not depend on the box: "/sito/index.htm" and "album.htm" both
        // start in the program folder.
        EXPECT_EQ(f.fakes.pickers.calls.first().startFolder, program + "/");
        EXPECT_EQ(f.fakes.pickers.calls.first().pattern1, "*.*");
        EXPECT_EQ(f.fakes.messages.beeps(), 1);
    }
}

TEST(ResultViewer, OpensTheLastBuiltPage)
{
    WindowFixture f;
    // Enabled by hand because this test runs no build; the first click checks the case where no
    // page has been built yet.
    f.window->controls().setEnabled(Button::Command5, true);
    f.click("Command5");
    EXPECT_TRUE(f.fakes.viewer.desktopOpened.isEmpty()) << "nothing before a build";
    EXPECT_TRUE(f.fakes.viewer.commandOpened.isEmpty());

    // These two fields stand in for a finished build. The viewer is expected to join them as they
    // are, so the path carries its trailing separator.
    f.state.Path_Output = "/sito/";
    f.state.Nome_Pagina = "index.htm";
    // Differs from the built page on purpose: code that read the box instead of the state would
    // open "/altrove/altro.htm" and fail the next check.
    f.window->controls().setText(TextBox::txtNOME_FILE_HTM, "/altrove/altro.htm");
    f.click("Command5");
    EXPECT_EQ(f.fakes.viewer.desktopOpened, QStringList{"/sito/index.htm"});
    EXPECT_TRUE(f.fakes.viewer.commandOpened.isEmpty()) << "no fallback when the first way works";

    // Both ways fail from here on, so the last click covers the fallback and also the silence when
    // even the fallback does not work.
    f.fakes.viewer.desktopWorks = false;
    f.fakes.viewer.commandWorks = false;
    f.click("Command5");
    EXPECT_EQ(f.fakes.viewer.commandOpened, QStringList{"/sito/index.htm"}) << "the command line as fallback";
    EXPECT_TRUE(f.fakes.messages.shown.isEmpty()) << "the viewer shows no message";
}

// The window with Qt's real file dialog as its pickers; fakes for the rest.
struct RealPickers {
    RealPickers(const QString &settingsFile) : pickers(events, settingsFile)
    {
        // The folders must be set before the window is built, because the boxes take their start
        // values from them during start-up.
        fakes.fs.homeDir = home.path();
        fakes.fs.programDir = QStringLiteral(GAL_PROGRAM_DIR);
        window = std::make_unique<frmALBUM>(state, platform);
        window->show();
        // Expected, not asserted: an ASSERT macro returns from its function, which a constructor
        // does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Declaration order matters from here down. The pickers are built from events, the platform
    // from the fakes, events and pickers, and the window from state and platform. Destruction runs
    // in reverse, so the window goes before everything it was given.
    QTemporaryDir home;
    FakePlatform fakes;
    QtEvents events;
    QtPickers pickers;
    Platform platform{fakes.messages, fakes.cursor, events,       fakes.screen,
                      fakes.fs,       pickers,      fakes.viewer, fakes.progress};
    SharedState state;
    std::unique_ptr<frmALBUM> window;
};

// Runs `act` on the file dialog once it is open, from inside its event loop.
void whenTheDialogOpens(std::function<void(QFileDialog *)> act)
{
    // Lives on the heap because this function returns before the dialog exists. The handler
    // disposes of the timer when it finds a dialog or gives up after five seconds.
    auto *timer = new QTimer;
    timer->setInterval(5);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, [timer, started, act] {
        auto *dialog = qobject_cast<QFileDialog *>(shownDialog());
        if (!dialog && started->elapsed() < 5000)
            return;
        // Stopped before the act runs: acts wait by handling events, and a timer still running
        // would fire in there and start the act a second time. The deletion is deferred because
        // the timer is still emitting its signal.
        timer->stop();
        timer->deleteLater();
        if (!dialog) {
            ADD_FAILURE() << "no file dialog opened";
            return;
        }
        act(dialog);
        // An act that left the dialog open fails instead of hanging the test.
        if (dialog->isVisible()) {
            // Also reached when an ASSERT inside the act returns early, since that leaves only the
            // act and not the test. Rejecting ends the dialog's loop, so the blocked click can
            // return.
            ADD_FAILURE() << "the dialog is still open";
            dialog->reject();
        }
    });
    timer->start();
}

// Waits, handling events, until `done` holds; whether it did.
bool waitFor(const std::function<bool()> &done, int ms = 10000)
{
    QElapsedTimer waited;
    waited.start();
    // The condition is tested before the clock, so one that already holds costs no wait. It is
    // called again about every 10 ms and must bear repetition.
    while (!done()) {
        if (waited.elapsed() > ms)
            return false;
        QTest::qWait(10);
    }
    return true;
}

// The user's hands on the dialog: keys into the name box, clicks through the window
// system (where the completer's list can take a click for itself).
struct Hands {
    // Borrowed from the running dialog and valid only during the act.
    QFileDialog *d;

    // The children are looked up by the object names of Qt's widget dialog; a native system dialog
    // would have none of them.
    QLineEdit *nameBox() const { return d->findChild<QLineEdit *>("fileNameEdit"); }
    // The list or the details view, whichever the dialog shows.
    QAbstractItemView *list() const
    {
        auto *view = d->findChild<QAbstractItemView *>("listView");
        return view && view->isVisible() ? view : d->findChild<QAbstractItemView *>("treeView");
    }
    // The text as if typed, without the completer's list, which keys would open.
    void type(const QString &text)
    {
        nameBox()->setFocus();
        nameBox()->setText(text);
    }
    // absolutePath() has no trailing separator, so folder must be absolute and written without
    // one.
    bool shows(const QString &folder) const { return d->directory().absolutePath() == folder; }
    void enter(const QString &folder)
    {
        // Enter first closes the completer's list where it is up, then opens the folder.
        for (int i = 0; i < 2 && !shows(folder); ++i) {
            // Not sent when the folder is already shown; the typed text then simply stays in the
            // box. Each press gets half a second to take effect.
            QTest::keyClick(nameBox(), Qt::Key_Return);
            waitFor([&] { return shows(folder); }, 500);
        }
        EXPECT_TRUE(shows(folder)) << d->directory().absolutePath().toStdString();
    }
    void goTo(const QString &folder)
    {
        type(folder);
        enter(folder);
    }
    void clickAt(QWidget *w, QPoint at, bool twice = false)
    {
        // The click goes to the dialog's window and not to the widget, so the point is converted
        // first. The widget must be a descendant of the dialog.
        const QPoint inWindow = w->mapTo(d, at);
        if (twice)
            QTest::mouseDClick(d->windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow);
        else
            QTest::mouseClick(d->windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow);
    }
    QPoint itemAt(const QString &path)
    {
        auto *model = d->findChild<QFileSystemModel *>();
        const QModelIndex item = model->index(path);
        // Gives up after 1000 rounds of 10 ms, about ten seconds. The point returned is in
        // viewport coordinates, which is why clickItem() clicks on the viewport and not on the
        // view.
        for (int i = 0; i < 1000 && !list()->visualRect(item).isValid(); ++i)
            QTest::qWait(10);  // the dialog reads the folder in the background
        EXPECT_TRUE(list()->visualRect(item).isValid()) << path.toStdString();
        return list()->visualRect(item).center();
    }
    void clickItem(const QString &path, bool twice = false) { clickAt(list()->viewport(), itemAt(path), twice); }
    void chooseFolder()
    {
        auto *take = d->findChild<QPushButton *>("folderButton");
        // Leaves only this method; the act goes on, and a dialog still open afterwards is reported
        // by whenTheDialogOpens().
        ASSERT_NE(take, nullptr);
        clickAt(take, take->rect().center());
    }
};

TEST(RealPickers, TakeTheFolderTheUserChose)
{
    QTemporaryDir root;
    const QString pictures = root.path() + "/Immagini";
    QDir().mkpath(pictures + "/Mare");
    QDir().mkpath(pictures + "/Monti");
    writeFile(pictures + "/foto.jpg", "f");
    // Not created here: the first row has to make it through the dialog.
    const QString archive = pictures + "/Sito Archivio";

    const struct {
        const char *why;
        std::function<void(Hands &)> act;
        QString folder;
    } rows[] = {
        {"typed and followed, a new folder made and entered",
         [&](Hands &h) {
             h.goTo(pictures);
             auto *newFolder = h.d->findChild<QToolButton *>("newFolderButton");
             ASSERT_NE(newFolder, nullptr);
             newFolder->click();
             QLineEdit *editor = nullptr;
             // The name editor is a child of the view's viewport and appears some time after the
             // click. The lambda stores it in editor as it polls, so the lines below can use it.
             ASSERT_TRUE(waitFor([&] {
                 const QList<QLineEdit *> editors = h.list()->viewport()->findChildren<QLineEdit *>();
                 editor = editors.isEmpty() ? nullptr : editors.first();
                 return editor && editor->isVisible();
             })) << "no name to type for the new folder";
             // Selects the suggested name so that the typed one replaces it instead of being added
             // to it.
             editor->selectAll();
             QTest::keyClicks(editor, "Sito Archivio");
             QTest::keyClick(editor, Qt::Key_Return);
             ASSERT_TRUE(waitFor([&] { return QFileInfo(archive).isDir(); }));
             // Entered by its name (double-clicking a folder is a row of its own).
             h.type("Sito Archivio");
             h.enter(archive);
             h.chooseFolder();
         },
         archive + "/"},
        {"typed and not followed, the completer's list still up",
         [&](Hands &h) {
             h.goTo(root.path());
             // Set without keys up to "M"; the "a" typed next is what brings up the completer's
             // list. With "re" the box ends in "/Mare" while the dialog still shows the root, so
             // the typed text has to win over the shown folder.
             h.type(pictures + "/M");
             QTest::keyClicks(h.nameBox(), "a");
             QCompleter *completer = h.nameBox()->completer();
             ASSERT_TRUE(waitFor([&] { return completer->popup()->isVisible(); })) << "the completer's list is up";
             QTest::keyClicks(h.nameBox(), "re");
             h.chooseFolder();  // once
         },
         pictures + "/Mare/"},
        {"typed to move, then a folder clicked",
         [&](Hands &h) {
             h.goTo(pictures);
             // A single click selects without entering. The dialog still shows the parent, and the
             // result must be the selected folder.
             h.clickItem(pictures + "/Monti");
             h.chooseFolder();
         },
         pictures + "/Monti/"},
        {"typed and followed, nothing else",
         [&](Hands &h) {
             h.goTo(pictures);
             h.chooseFolder();
         },
         pictures + "/"},
        {"double-clicked",
         [&](Hands &h) {
             h.goTo(root.path());
             h.clickItem(pictures, true);
             // Waits for the move to finish; choosing earlier could take the folder shown before
             // it.
             ASSERT_TRUE(waitFor([&] { return h.shows(pictures); }));
             h.chooseFolder();
         },
         pictures + "/"},
        {"a file typed gives its folder",
         [&](Hands &h) {
             h.goTo(pictures);
             h.type("foto.jpg");
             h.chooseFolder();
         },
         pictures + "/"},
    };
    for (const auto &row : rows) {
        for (const bool output : {false, true}) {
            // Removes what the first row made, so that its second pass, for the output button,
            // does not find "Sito Archivio" already there.
            for (const QString &made : QDir(pictures).entryList({"Sito*", "New*", "Nuova*"}, QDir::Dirs))
                QDir(pictures + "/" + made).removeRecursively();
            // New settings for each pass, so no dialog opens in a folder remembered from an
            // earlier one. Declared before the window, so the folder outlives the pickers that use
            // the file in it.
            QTemporaryDir settings;
            RealPickers r(settings.path() + "/pickers.ini");
            const QString outputBox = r.window->controls().text(TextBox::txtNOME_FILE_HTM);
            whenTheDialogOpens([&](QFileDialog *d) {
                Hands h{d};
                row.act(h);
            });
            // Blocks until the dialog closes, so the act has to be armed before it.
            r.window->findChild<QAbstractButton *>(output ? "Command6" : "Command3")->click();
            const std::string why = std::string(row.why) + (output ? " (output)" : " (input)");
            if (output)
                EXPECT_EQ(r.window->controls().text(TextBox::txtNOME_FILE_HTM), row.folder + "index.htm") << why;
            else
                EXPECT_EQ(r.window->controls().text(TextBox::txtPATH_RICERCA), row.folder) << why;
            // The start value must end in index.htm, because the output check above expects the
            // picker to keep that file name.
            EXPECT_TRUE(outputBox.endsWith("/index.htm"));
        }
    }
}

// Each picker opens where it was last used and lists its recent folders; the other picker
// and the boxes' start values are left as they were.
TEST(RealPickers, RememberTheirFolders)
{
    QTemporaryDir root, settings;
    const QString file = settings.path() + "/pickers.ini";
    QDir().mkpath(root.path() + "/Uno");
    QDir().mkpath(root.path() + "/Due");
    auto pickIn = [&](RealPickers &r, const char *button, const QString &folder, QString *openedIn,
                      QStringList *history) {
        // The opening folder and the history are read before goTo() moves the dialog and changes
        // what they report.
        whenTheDialogOpens([&, folder](QFileDialog *d) {
            *openedIn = d->directory().absolutePath();
            *history = d->history();
            Hands h{d};
            h.goTo(folder);
            h.chooseFolder();
        });
        r.window->findChild<QAbstractButton *>(QString::fromUtf8(button))->click();
    };
    QString openedIn;
    QStringList history;
    {
        // The inner scope destroys this window and its pickers before the second set opens the
        // same settings file.
        RealPickers r(file);
        QDir().mkpath(r.home.path() + "/GALVENTORIUM");
        pickIn(r, "Command3", root.path() + "/Uno", &openedIn, &history);
        EXPECT_EQ(openedIn, r.home.path() + "/GALVENTORIUM") << "first time: where the program says";
        pickIn(r, "Command3", root.path() + "/Due", &openedIn, &history);
        EXPECT_EQ(openedIn, root.path() + "/Uno");
    }
    RealPickers again(file);  // as after a restart
    // The second window has a temporary home of its own. Its box starts from that home and not
    // from the remembered folder, yet the dialog below opens in the remembered one.
    EXPECT_EQ(again.window->controls().text(TextBox::txtPATH_RICERCA), again.home.path() + "/GALVENTORIUM/");
    pickIn(again, "Command3", root.path() + "/Uno", &openedIn, &history);
    EXPECT_EQ(openedIn, root.path() + "/Due");
    // Checks membership only, leaving the order of the history and other entries in it open.
    EXPECT_TRUE(history.contains(root.path() + "/Due") && history.contains(root.path() + "/Uno"))
        << history.join(", ").toStdString();
    pickIn(again, "Command6", root.path() + "/Due", &openedIn, &history);
    EXPECT_EQ(openedIn, QDir(GAL_PROGRAM_DIR).absolutePath()) << "the output picker has its own folders";
}

}  // namespace
}  // namespace gal::test
