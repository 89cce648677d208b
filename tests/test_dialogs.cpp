// The real message boxes and file dialogs over the window: while one is up, the window
// takes no input but its exit, which ends the program at once, as closing the window
// does; and the folder pickers can take a folder, also one that holds only folders.
#include "app/pickers.h"
#include "generation/album_naming.h"
#include "platform/qt/qt_platform.h"
#include "tests/site_walker.h"
#include "tests/window_fixture.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace gal::test {
namespace {

// The window with the real boxes, dialogs and event handling; fakes for the rest.
struct RealDialogs {
    // The folders go into the fake file system before the window is built on the platform. Waiting
    // for exposure matters because clickThroughTheScreen sends its clicks to the native window,
    // not to a widget.
    RealDialogs()
    {
        fakes.fs.homeDir = home.path();
        fakes.fs.programDir = QStringLiteral(GAL_PROGRAM_DIR);
        window = std::make_unique<frmALBUM>(state, platform);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The members are built in the order they stand in: home comes before the pickers, whose file
    // lies in it, and events before the messages and pickers that take it. The window comes last,
    // so it is destroyed first, while the platform and state it was given still exist.
    QTemporaryDir home;
    FakePlatform fakes;
    QtEvents events;
    QtMessages messages{events};
    QtPickers pickers{events, home.path() + "/pickers.ini"};
    Platform platform{messages, fakes.cursor, events, fakes.screen, fakes.fs, pickers, fakes.viewer, fakes.progress};
    SharedState state;
    std::unique_ptr<frmALBUM> window;

    // A click as the window system delivers it: a modal box would hold it back.
    void clickThroughTheScreen(const QString &name)
    {
        QWidget *control = window->findChild<QWidget *>(name);
        ASSERT_NE(control, nullptr) << name.toStdString();
        // The click takes window coordinates, so the centre of the control is mapped from its own
        // to those of the window.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          control->mapTo(window.get(), control->rect().center()));
    }
};

// Runs `act` once a dialog is open, from the event loop of that dialog; fails the test
// when none opens within the time.
class WhenADialogOpens {
public:
    // Must be made before the call that opens the dialog, since that call does not return until
    // the dialog closes; the timers go on firing in the dialog's own event loop meanwhile. The
    // object has to outlive that call too, as the timers are its members.
    explicit WhenADialogOpens(std::function<void(QDialog *)> act) : m_act(std::move(act))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QDialog *dialog = shownDialog()) {
                // Stopped before the act runs: clicks and waits in the act can process events, and
                // another tick would then run the act a second time on the same dialog.
                m_timer.stop();
                ++m_opened;
                m_act(dialog);
                // Counted from the end of the act, so an act may itself wait longer than this
                // limit.
                m_stuck.start();
            } else if (m_started.elapsed() > 5000) {
                m_timer.stop();
                ADD_FAILURE() << "no dialog opened";
            }
        });
        m_started.start();
        m_timer.start();
        // A dialog that the act should have closed fails the test instead of hanging it.
        m_stuck.setSingleShot(true);
        m_stuck.setInterval(3000);
        QObject::connect(&m_stuck, &QTimer::timeout, [] {
            if (QDialog *dialog = shownDialog()) {
                ADD_FAILURE() << "the dialog stayed open";
                // Rejecting ends the dialog's event loop, so the blocked call returns and the test
                // can finish with its failure.
                dialog->reject();
            }
        });
    }
    // Either 0 or 1: the polling is not started again after the first dialog.
    int opened() const { return m_opened; }

private:
    std::function<void(QDialog *)> m_act;
    QTimer m_timer;
    QTimer m_stuck;
    QElapsedTimer m_started;
    int m_opened = 0;
};

TEST(Dialogs, WhileABoxIsUpOnlyTheExitTakesInput)
{
    RealDialogs r;
    r.window->controls().listAppend("/foto/a.jpg");
    r.window->controls().setText(TextBox::txtESTENSIONE, ".jpg");
    QString text;
    WhenADialogOpens then([&](QDialog *box) {
        text = qobject_cast<QMessageBox *>(box)->text();
        r.clickThroughTheScreen("Command2");  // "Nuovo elenco files": held back
        // Command2 empties the list when it gets through, so the one entry still there shows that
        // the click was held back.
        EXPECT_EQ(r.window->controls().listCount(), 1);
        EXPECT_TRUE(box->isVisible());
        r.clickThroughTheScreen("cmdFINE");
    });
    // Blocks until the box is gone, so the act has run in full when the checks below are reached.
    r.window->cmdCONFERMA_Click();
    EXPECT_EQ(then.opened(), 1);
    EXPECT_EQ(text, "Indicare solo l'estensione dei files da cercare !!!");
    EXPECT_TRUE(r.events.quitting()) << "F I N E ended the program with the box up";
    EXPECT_EQ(shownDialog(), nullptr);
    EXPECT_FALSE(r.window->isVisible());
    EXPECT_EQ(r.window->controls().listCount(), 1);
}

// Every file below a folder: its name with its inode and bytes.
QMap<QString, QPair<quint64, QByteArray>> sourceTree(const QString &folder)
{
    QMap<QString, QPair<quint64, QByteArray>> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        FileId id;
        RealFileSystem().kind(path, &id);
        // Keyed by the path below the folder, such as /f1.jpg for a folder given without its final
        // slash. The inode tells a file left alone from one written anew under the same name with
        // the same bytes.
        files.insert(path.mid(folder.size()), {id.inode, readFile(path)});
    }
    return files;
}

TEST(Dialogs, ExitDuringAFailureBoxOfABuildLeavesAWorkingSite)
{
    // Each way out gets its own window and events, because a round ends with its events already
    // quitting.
    for (const bool byClosing : {false, true}) {
        RealDialogs r;
        QTemporaryDir work;
        for (int i = 1; i <= 4; ++i) {
            writeFile(work.path() + QStringLiteral("/foto/f%1.jpg").arg(i), "foto " + QByteArray::number(i));
            r.window->controls().listAppend(work.path() + QStringLiteral("/foto/f%1.jpg").arg(i));
        }
        // The second of four copies fails, so the box comes up while the site is only partly made,
        // with files still to go.
        r.fakes.fs.fail(FaultyFileSystem::Copy, FaultyFileSystem::Source, work.path() + "/foto/f2.jpg", 57);
        const QString out = work.path() + "/sito/";
        QDir().mkpath(out);
        r.window->controls().setText(TextBox::txtNUM_FILE, "4");
        r.window->controls().setText(TextBox::txtNOME_FILE_HTM, out + "index.htm");
        r.window->controls().setEnabled(Button::Command1, true);
        const auto sources = sourceTree(work.path() + "/foto");
        QStringList boxes;
        WhenADialogOpens then([&](QDialog *box) {
            boxes.append(qobject_cast<QMessageBox *>(box)->text());
            if (byClosing)
                r.window->close();
            else
                r.clickThroughTheScreen("cmdFINE");
        });
        r.window->Command1_Click();
        EXPECT_TRUE(r.events.quitting());
        ASSERT_EQ(boxes.size(), 1) << "no box after the exit, no offer to view";
        EXPECT_TRUE(boxes[0].startsWith("Errore nella copia delle immagini")) << boxes[0].toStdString();
        EXPECT_EQ(shownDialog(), nullptr);
        const SiteWalk walk = walkSite(out);
        EXPECT_TRUE(walk.broken.isEmpty()) << walk.report().toStdString();
        EXPECT_TRUE(QFileInfo::exists(out + "dir_0001/menu.htm"));
        EXPECT_TRUE(QFileInfo::exists(out + "pulsante.jpg"));
        EXPECT_EQ(sourceTree(work.path() + "/foto"), sources) << "names, inodes and bytes of the user's files";
    }
}

TEST(Dialogs, ClosingTheWindowAnswersAQuestionNo)
{
    RealDialogs r;
    QTemporaryDir work;
    writeFile(work.path() + "/foto/a.jpg", "a");
    // This page is what makes the build ask before it goes on.
    writeFile(work.path() + "/sito/index.htm", "last week's page");
    r.window->controls().listAppend(work.path() + "/foto/a.jpg");
    r.window->controls().setText(TextBox::txtNUM_FILE, "1");
    r.window->controls().setText(TextBox::txtNOME_FILE_HTM, work.path() + "/sito/index.htm");
    r.window->controls().setEnabled(Button::Command1, true);
    WhenADialogOpens then([&](QDialog *box) {
        EXPECT_TRUE(qobject_cast<QMessageBox *>(box)->text().contains("gia' esistente"));
        r.window->close();
    });
    r.window->Command1_Click();
    EXPECT_TRUE(r.events.quitting());
    EXPECT_EQ(then.opened(), 1);
    EXPECT_EQ(readFile(work.path() + "/sito/index.htm"), "last week's page");
    // index.htm alone means that the No came before the build had put any folder or picture there.
    EXPECT_EQ(QDir(work.path() + "/sito").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"index.htm"});
    EXPECT_EQ(readFile(work.path() + "/foto/a.jpg"), "a");
}

TEST(Dialogs, NoneOnceTheProgramIsEnding)
{
    RealDialogs r;
    r.events.requestQuit();
    bool opened = false;
    QTimer poll;
    // If a call below opened a dialog, its event loop would run this timer, and the flag would
    // stay set after the dialog closed.
    QObject::connect(&poll, &QTimer::timeout, [&] { opened = opened || shownDialog(); });
    poll.start(1);
    r.messages.showOk("Errore");
    EXPECT_FALSE(r.messages.askYesNo("Visualizzo la pagina creata x (S/N) "));
    EXPECT_EQ(r.pickers.filePicker(pickerCaption(), r.home.path(), "*.*", "*.*", 1, Pick::FileOrFolder), "");
    EXPECT_EQ(r.pickers.fileDialog(r.home.path(), "*.*", "*.*"), "");
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
}

// The folder pickers on a folder that holds only folders, as a holiday folder with one
// folder per trip does.
TEST(Dialogs, FolderPickersTakeAFolder)
{
    QTemporaryDir root;
    const QString vacanze = root.path() + "/Vacanze";
    QDir().mkpath(vacanze + "/Roma");
    QDir().mkpath(vacanze + "/Parigi");
    writeFile(root.path() + "/foto.jpg", "f");

    QPushButton *folderButton = nullptr;
    auto press = [&](QDialog *dialog) {
        folderButton = dialog->findChild<QPushButton *>("folderButton");
        ASSERT_NE(folderButton, nullptr);
        folderButton->click();
    };
    auto typeInto = [](QDialog *dialog, const QString &text) {
        // fileNameEdit, like listView below, is a name inside Qt's own file dialog, so these acts
        // need that dialog and not a native one of the system.
        auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(text);
    };
    const struct {
        const char *why;
        std::function<void(QDialog *)> act;
        QString picked;
    } rows[] = {
        {"a folder typed",
         [&](QDialog *d) {
             // A bare name counts from the folder the dialog was opened on, here root.
             typeInto(d, "Vacanze");
             press(d);
         },
         vacanze + "/"},
        {"a folder typed with its path",
         [&](QDialog *d) {
             typeInto(d, vacanze + "/Roma");
             press(d);
         },
         vacanze + "/Roma/"},
        {"a folder clicked in the list",
         [&](QDialog *d) {
             auto *model = d->findChild<QFileSystemModel *>();
             auto *list = d->findChild<QListView *>("listView");
             ASSERT_TRUE(model && list);
             const QModelIndex item = model->index(vacanze);
             // The item has no valid rectangle until the model has loaded it. The loop gives up
             // after 500 waits of 10 ms, 5 seconds.
             for (int i = 0; i < 500 && !list->visualRect(item).isValid(); ++i)
                 QTest::qWait(10);  // the dialog reads the folder in the background
             QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(item).center());
             press(d);
         },
         vacanze + "/"},
        {"the folder shown",
         [&](QDialog *d) {
             // Going into Vacanze and leaving the name empty makes the button take the folder on
             // show, although nothing in it is selected.
             qobject_cast<QFileDialog *>(d)->setDirectory(vacanze);
             typeInto(d, "");
             press(d);
         },
         vacanze + "/"},
        {"a file typed gives its folder",
         [&](QDialog *d) {
             // A file name with the folder button yields the folder holding the file; the same
             // name accepted in the usual way, in the next row, yields the file itself.
             typeInto(d, "foto.jpg");
             press(d);
         },
         root.path() + "/"},
        {"a file picked as ever",
         [&](QDialog *d) {
             typeInto(d, "foto.jpg");
             qobject_cast<QDialog *>(d)->accept();
         },
         root.path() + "/foto.jpg"},
        {"cancelled", [&](QDialog *d) { d->reject(); }, ""},
    };
    for (const auto &row : rows) {
        // Both dialogs must give the same answer, so each of the seven acts runs twice, each time
        // on a fresh window.
        for (const bool standardDialog : {false, true}) {
            RealDialogs r;
            WhenADialogOpens then(row.act);
            const QString picked = standardDialog
                ? r.pickers.fileDialog(root.path(), "*.*", "*.*")
                : r.pickers.filePicker(pickerCaption(), root.path(), "*.*", "*.*", 1, Pick::FileOrFolder);
            EXPECT_EQ(picked, row.picked) << row.why << (standardDialog ? " (output)" : " (input)");
        }
    }

    // The insert command picks one file: no folder to take there.
    RealDialogs r;
    // Starts as true, so the check also fails if the act never runs.
    bool hasFolderButton = true;
    WhenADialogOpens then([&](QDialog *d) {
        hasFolderButton = d->findChild<QPushButton *>("folderButton") != nullptr;
        d->reject();
    });
    r.pickers.filePicker(pickerCaption(), root.path(), "*.*", "*.*", 1, Pick::File);
    EXPECT_FALSE(hasFolderButton);

    // Through the window: the folder becomes the input folder, with its separator.
    RealDialogs w;
    w.window->controls().setText(TextBox::txtPATH_RICERCA, root.path() + "/");
    WhenADialogOpens pickIt([&](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), pickerCaption());
        typeInto(d, "Vacanze");
        press(d);
    });
    w.window->Command3_Click();
    // The box and the shared state have to agree, both with the slash that the typed name lacked.
    EXPECT_EQ(w.window->controls().text(TextBox::txtPATH_RICERCA), vacanze + "/");
    EXPECT_EQ(w.state.Path_Corrente, vacanze + "/");
}

}  // namespace
}  // namespace gal::test
