/*
 * Drives the program's main window through its controls, found by object name, and checks what a
 * user or a screen reader would meet: start values, captions, geometry, focus, keys, drops and
 * help. WindowFixture brings the window together with its state, a home folder and fakes for
 * events, messages, pickers, viewer and progress, so a test can queue an answer beforehand and
 * read afterwards what was asked or opened. Tests that go through several starting conditions
 * build a new fixture for each, because boxes, lists and recorded calls stay as the last action
 * left them. Focus checks first make the window the active one, as Qt reports no focus widget
 * otherwise. The test of the real dialogs goes round the fakes and answers Qt's own boxes from a
 * timer.
 */
#include "tests/window_fixture.h"

#include "app/window_aids.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <gtest/gtest.h>

namespace gal::test {
namespace {

TEST(Window, StartValues)
{
    WindowFixture f;
    EXPECT_EQ(f.text("txtMAX_N_FILES"), "9");
    EXPECT_EQ(f.text("txtESTENSIONE"), "*");
    EXPECT_EQ(f.text("txtNUM_FILE"), "");
    EXPECT_EQ(f.text("txtNOME_FILE_HTM"), QStringLiteral(GAL_PROGRAM_DIR) + "/index.htm");
    EXPECT_EQ(f.text("txtPATH_RICERCA"), f.home.path() + "/GALVENTORIUM/");
    EXPECT_TRUE(f.control<QRadioButton>("Option2")->isChecked());
    EXPECT_FALSE(f.control<QRadioButton>("Option1")->isChecked());
    EXPECT_FALSE(f.control<QCheckBox>("Check1")->isChecked());
    EXPECT_FALSE(f.control<QCheckBox>("Check2")->isChecked());
    // Neither of the two select buttons is checked at the start: they work as commands on the
    // list, and a checked one would claim a selection that nobody made.
    EXPECT_FALSE(f.control<QRadioButton>("Option3_0")->isChecked());
    EXPECT_FALSE(f.control<QRadioButton>("Option3_1")->isChecked());
    EXPECT_TRUE(f.list().isEmpty());
    // The boxes already show a page name and a folder, but the state stays empty: the start texts
    // are only proposals until an action, such as a drop, puts a folder into Path_Corrente.
    EXPECT_TRUE(f.state.Nome_Pagina.isEmpty());
    EXPECT_TRUE(f.state.Path_Corrente.isEmpty());
}

TEST(Window, CellsPerRowFollowTheScreenWidth)
{
    // The step lies at exactly 800. The row with 799.9 guards the comparison itself: a width
    // rounded to a whole number first would become 800 and give 5 instead of 4.
    const struct {
        double width;
        QString perRow;
    } cases[] = {{640, "4"}, {799, "4"}, {799.9, "4"}, {800, "5"}, {1920, "5"}};
    for (const auto &c : cases) {
        // The width goes in through the constructor, since the number of cells is a start value; a
        // window already open would not show the next case.
        WindowFixture f(c.width);
        EXPECT_EQ(f.text("txtMAX_PER_RIGA"), c.perRow) << c.width;
    }
}

TEST(Window, RootProgramFolderGivesDoubleSeparator)
{
    WindowFixture f(1024, QStringLiteral("/"));
    // Folder and file name are joined with a separator as they are: "/" and "/index.htm" give two
    // slashes, where the ordinary program folder in StartValues gives one.
    EXPECT_EQ(f.text("txtNOME_FILE_HTM"), "//index.htm");
}

TEST(Window, OnlyBuildAndViewerStartDisabled)
{
    WindowFixture f;
    const QStringList buttons = {"Command1", "Command2",    "Command3",    "Command5",     "Command6",
                                 "Command7", "cmdCONFERMA", "cmdIns_File", "cmdCANC_FILE", "cmdFINE"};
    for (const QString &name : buttons) {
        // Command1 needs a list to build from and Command5 a page to show. A scan enables the
        // first and a build the second, so both start disabled while the others are ready at once.
        const bool expected = name != "Command1" && name != "Command5";
        EXPECT_EQ(f.control(name)->isEnabled(), expected) << name.toStdString();
    }
}

TEST(Window, CaptionsAsDesigned)
{
    WindowFixture f;
    const struct {
        QString name;
        QString caption;
    } cases[] = {
        {"Label1", "Cartella di input immagini"},
        {"Label2", "Ricerca files con estensione "},
        {"Label3", " ( * per tutti i files) oppure (gif / jpg / bmp)"},
        {"Label5", "Nome file di output"},
        {"Label7", "Max. n.files per pag.HTM"},
        {"Label8", "Max. immagini per riga"},
        {"Label4", "N.files trovati"},
        {"Label6_0", "1"},
        {"Label6_1", "2"},
        {"Label6_2", "3"},
        {"Label6_3", "4"},
        {"Label6_6", "5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(f.control<QLabel>(c.name)->text(), c.caption) << c.name;
    const struct {
        QString name;
        QString caption;
        bool bold;
    } buttons[] = {
        {"Command7", "...", false},
        {"Command6", "...", false},
        {"Command2", "Nuovo elenco files", false},
        {"Command3", "Sfoglia / Ricerca   Cartella/Directory...", true},
        {"cmdCONFERMA", "Carica i nomi dei files della estensione indicata", true},
        {"Command1", "Creazione INDEX.HTM", true},
        {"cmdIns_File", "Inserisce un solo file in elenco", false},
        {"cmdCANC_FILE", "Elimina files selez. da elenco", false},
        {"Command5", "Vedo risultato INDEX.HTM", false},
        {"cmdFINE", "F I N E", true},
        {"Option3_0", "Selez.tutti", false},
        {"Option3_1", "Deselez.tutti", false},
        {"Check1", "Elimino sfondo", false},
        {"Check2", "Elimino titolo", false},
        {"Option1", "Maiuscole", false},
        {"Option2", "Minuscole", false},
    };
    for (const auto &b : buttons) {
        // The common base class lets one table hold push buttons, radio buttons and check boxes,
        // which all have their caption and font there.
        auto *w = f.control<QAbstractButton>(b.name);
        EXPECT_EQ(w->text(), b.caption) << b.name;
        EXPECT_EQ(w->font().bold(), b.bold) << b.name;
    }
    // The last two labels are the two layers of the banner. They are compared with each other and
    // not with a literal, because what matters is that the layers never show different words.
    EXPECT_EQ(f.control<QLabel>("Label6_4")->text(), f.control<QLabel>("Label6_5")->text());
    EXPECT_TRUE(f.window->windowTitle().startsWith("Galventorium"));
}

TEST(Window, GeometryInTwips)
{
    WindowFixture f;
    EXPECT_EQ(f.window->size(), QSize(619, 473));
    const struct {
        QString name;
        // Left, top, width and height in twips, 15 to a pixel (1440 an inch at 96 dots an inch).
        // List1 at 120, 1320 with 6510 by 5325 becomes 8, 88 with 434 by 355 pixels. Each number
        // is rounded by itself: the top of Option3_1, 200, is 13.33 and gives 13.
        int l, t, w, h;
    } cases[] = {
        {"txtPATH_RICERCA", 1920, 240, 4215, 285}, {"List1", 120, 1320, 6510, 5325},
        {"Command1", 6855, 2520, 2310, 615},       {"cmdFINE", 8190, 6495, 960, 495},
        {"Option3_1", 1320, 200, 1215, 195},       {"Shape1", 6675, 5835, 2565, 585},
    };
    for (const auto &c : cases)
        EXPECT_EQ(f.control(c.name)->geometry(),
                  QRect(qRound(c.l / 15.0), qRound(c.t / 15.0), qRound(c.w / 15.0), qRound(c.h / 15.0)))
            << c.name;
    // The banner's second copy lies one pixel left and one down of the light blue one.
    const QRect shadow = f.control("Label6_4")->geometry();
    const QRect text = f.control("Label6_5")->geometry();
    // The difference is text minus shadow, with y growing downwards: -1 is one pixel to the left,
    // +1 one pixel down. Swapping the operands would turn both signs.
    EXPECT_EQ(text.topLeft() - shadow.topLeft(), QPoint(-1, 1));
    EXPECT_EQ(f.control<QLabel>("Label6_4")->palette().color(QPalette::WindowText), QColor(128, 128, 255));
    EXPECT_EQ(f.control<QLineEdit>("txtMAX_N_FILES")->palette().color(QPalette::Base), QColor(255, 255, 128));
}

TEST(Window, EveryCaptionFitsItsControl)
{
    WindowFixture f;
    for (QLabel *label : f.window->findChildren<QLabel *>()) {
        // The advance is that of the text on a single line, so a caption that would fit only by
        // wrapping counts as too wide.
        const int width = QFontMetrics(label->font()).horizontalAdvance(label->text());
        EXPECT_LE(width, label->width()) << label->objectName().toStdString();
    }
    for (const QString &name : QStringList{"Option3_0", "Option3_1", "Check1", "Check2", "Option1", "Option2"}) {
        auto *b = f.control<QAbstractButton>(name);
        // The size hint of a check box or radio button includes its indicator and the gap beside
        // it, which the width of the text alone would miss.
        EXPECT_LE(b->sizeHint().width(), b->width()) << name;
    }
    for (QAbstractButton *b : f.window->findChildren<QPushButton *>()) {
        // The text is wrapped 6 pixels inside the button, in a rectangle 1000 high so that nothing
        // limits the number of lines. Command1 is 154 by 41 pixels: its caption wraps at 148 and
        // must then need no more than 39 in height.
        const QRect needed = QFontMetrics(b->font()).boundingRect(QRect(0, 0, b->width() - 6, 1000),
                                                                  Qt::AlignCenter | Qt::TextWordWrap, b->text());
        EXPECT_LE(needed.height(), b->height() - 2) << b->objectName().toStdString();
        // Wrapping breaks only between words. A single word longer than the line makes the
        // rectangle wider than asked for, which the height would not show.
        EXPECT_LE(needed.width(), b->width() - 4) << b->objectName().toStdString();
    }
}

TEST(Window, TabOrderAndFocus)
{
    WindowFixture f;
    f.window->activateWindow();
    QApplication::setActiveWindow(f.window.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(f.window.get()));
    // The first name of the tab order must also hold the focus when the window opens, so that the
    // user can type the input folder at once.
    EXPECT_EQ(QApplication::focusWidget(), f.control("txtPATH_RICERCA"));
    const QStringList order = {"txtPATH_RICERCA", "txtESTENSIONE", "txtNOME_FILE_HTM", "Command7",    "Command6",
                               "Command2",        "Command3",      "cmdCONFERMA",      "Command1",    "txtMAX_N_FILES",
                               "txtMAX_PER_RIGA", "cmdIns_File",   "cmdCANC_FILE",     "txtNUM_FILE", "Check1",
                               "Check2",          "Option1",       "Option2",          "Command5",    "cmdFINE",
                               "List1",           "Option3_0",     "Option3_1"};
    // Tab passes over the disabled build and viewer buttons and the controls that take no focus.
    QStringList walked;
    QWidget *w = f.control(order.first());
    walked.append(w->objectName());
    // The list has 23 names. Two of them are disabled and the first is already in the walk, so 20
    // steps remain: i runs from 1 to 20. One step more would come round to the first control
    // again, since Qt's focus chain is a ring.
    for (int i = 1; i < order.size() - 2; ++i) {
        // The chain holds every widget of the window, labels and disabled buttons too, so a step
        // goes on until it meets one that the keyboard can reach. The ring guarantees an end as
        // long as one such control exists.
        do
            w = w->nextInFocusChain();
        while (w->focusPolicy() == Qt::NoFocus || !w->isEnabled());
        walked.append(w->objectName());
    }
    QStringList expected = order;
    expected.removeAll("Command1");
    expected.removeAll("Command5");
    EXPECT_EQ(walked, expected);
}

// A scan disables its button and a build the whole window; afterwards the keyboard focus
// is back on the button that started it, not on the build button or on F I N E, where
// Space would start a build or end the program.
TEST(Window, FocusComesBackAfterAScanAndABuild)
{
    WindowFixture f;
    QApplication::setActiveWindow(f.window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.window.get()));
    // Gives an empty name when nothing has the focus, so that a lost focus shows up as a failed
    // comparison and not as a crash.
    auto focused = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
    writeFile(f.home.path() + "/foto/a.jpg");
    f.type("txtPATH_RICERCA", f.home.path() + "/foto");
    f.type("txtNOME_FILE_HTM", f.home.path() + "/index.htm");
    for (int scan = 1; scan <= 2; ++scan) {  // the second one with the build button enabled
        f.click("cmdCONFERMA");
        EXPECT_EQ(focused(), "cmdCONFERMA") << scan;
        // Qt hands the focus of a button being disabled to the next control in tab order, as the
        // Tab key would, and a line edit entered that way selects its whole text. In the first
        // scan Command1 is disabled too, so the focus can pass through this box; a selection left
        // behind would be overwritten by the next key typed.
        EXPECT_FALSE(f.control<QLineEdit>("txtMAX_N_FILES")->hasSelectedText()) << scan;
    }
    f.click("Command1");
    ASSERT_TRUE(QFileInfo::exists(f.home.path() + "/index.htm"));
    EXPECT_EQ(focused(), "Command1");

    // Focus the user moved during the scan stays where the user put it.
    f.fakes.events.hook = [&] { f.control("List1")->setFocus(Qt::MouseFocusReason); };
    // The hook plays the user's part while the scan lets events through. When the scan ends the
    // focus is on List1, and giving it back to cmdCONFERMA would take it from under the user's
    // hands.
    f.click("cmdCONFERMA");
    EXPECT_EQ(focused(), "List1");
}

TEST(Window, ScreenReadersHearANameForEveryControl)
{
    WindowFixture f;
    // A widget without an accessible interface yields an empty name, so its row fails with the
    // control's name in place of ending the whole run.
    auto nameOf = [](QWidget *w) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        return a ? a->text(QAccessible::Name) : QString();
    };
    // Where a control's own text says too little, its name comes from elsewhere: a box takes its
    // caption's words, the two "..." buttons say which folder they browse for, and the buttons of
    // the main path get their step number in front. Runs of blanks laid out for the eye shrink to
    // one, as in the name of Command3.
    const struct {
        QString control;
        QString name;
    } names[] = {
        {"txtPATH_RICERCA", "Cartella di input immagini"},
        {"txtESTENSIONE", "Ricerca files con estensione"},
        {"txtNOME_FILE_HTM", "Nome file di output"},
        {"txtMAX_N_FILES", "Max. n.files per pag.HTM"},
        {"txtMAX_PER_RIGA", "Max. immagini per riga"},
        {"txtNUM_FILE", "N.files trovati"},
        {"Command7", "Sfoglia cartella di input immagini"},
        {"Command6", "Sfoglia cartella del file di output"},
        {"List1", "Elenco files"},
        {"Command2", "Passo 1: Nuovo elenco files"},
        {"Command3", "Passo 2: Sfoglia / Ricerca Cartella/Directory..."},
        {"cmdCONFERMA", "Passo 3: Carica i nomi dei files della estensione indicata"},
        {"Command1", "Passo 4: Creazione INDEX.HTM"},
        {"Command5", "Passo 5: Vedo risultato INDEX.HTM"},
        {"cmdFINE", "Fine"},  // the caption spaced out for the eye
        {"Option3_0", "Selez.tutti"},
        {"Check1", "Elimino sfondo"},
        {"Option2", "Minuscole"},
    };
    for (const auto &n : names)
        EXPECT_EQ(nameOf(f.control(n.control)), n.name) << n.control;
    // The hint beside the box is no part of its name: it goes into the description, which a reader
    // can give after the name, here without the leading blank of Label3.
    QAccessibleInterface *extension = QAccessible::queryAccessibleInterface(f.control("txtESTENSIONE"));
    EXPECT_EQ(extension->text(QAccessible::Description), "( * per tutti i files) oppure (gif / jpg / bmp)");
    // The caption is the box's label for assistive tools, as Qt's buddies tell them.
    bool labelled = false;
    for (const auto &[other, relation] :
         QAccessible::queryAccessibleInterface(f.control("txtPATH_RICERCA"))->relations(QAccessible::Label))
        labelled = labelled || other->object() == f.control("Label1");
    // Checked after the loop and not inside it: with no relation at all the loop body would never
    // run, and a check in there would pass unnoticed.
    EXPECT_TRUE(labelled);

    // Whatever takes the keyboard focus has a name.
    for (QWidget *w : f.window->findChildren<QWidget *>())
        if (w->focusPolicy() != Qt::NoFocus && w->window() == f.window.get() && !w->inherits("QScrollBar")) {
            // Trimmed, since a name made only of blanks tells a listener nothing. The scroll bars
            // that Qt adds to a list are exempt, and so is whatever belongs to another top-level
            // window.
            EXPECT_FALSE(nameOf(w).trimmed().isEmpty())
                << w->objectName().toStdString() << " " << w->metaObject()->className();
        }
}

TEST(Window, ExitEndsTheProgramWithoutAQuestion)
{
    WindowFixture f;
    f.click("cmdFINE");
    EXPECT_TRUE(f.fakes.events.quit);
    EXPECT_TRUE(f.fakes.messages.shown.isEmpty());
    EXPECT_FALSE(f.window->isVisible());

    // Closing the window by its frame is the other way out and must end the program as well. It
    // gets its own fixture, because the first one already has its quit flag set.
    WindowFixture g;
    g.window->close();
    EXPECT_TRUE(g.fakes.events.quit);
    EXPECT_TRUE(g.fakes.messages.shown.isEmpty());
}

TEST(Window, ElaminoSfondoChangesOnlyItsBox)
{
    WindowFixture f;
    const QString before = f.text("txtNOME_FILE_HTM");
    f.click("Check1");
    EXPECT_TRUE(f.control<QCheckBox>("Check1")->isChecked());
    EXPECT_FALSE(f.control<QCheckBox>("Check2")->isChecked());
    // Compared with the text read before the click and not with a literal, so the check holds
    // whatever output name the fixture starts with.
    EXPECT_EQ(f.text("txtNOME_FILE_HTM"), before);
    EXPECT_TRUE(f.fakes.messages.shown.isEmpty());
    EXPECT_FALSE(f.control("Command1")->isEnabled());
}

TEST(Window, CaseOptionsAreOneGroup)
{
    WindowFixture f;
    f.click("Option1");
    EXPECT_TRUE(f.window->controls().upperCase());
    EXPECT_FALSE(f.control<QRadioButton>("Option2")->isChecked());
    // Radio buttons under one parent exclude each other in Qt. Were the select buttons in the same
    // group as the case options, this click would uncheck Option1 and the pages would change case
    // unasked.
    f.click("Option3_0");
    EXPECT_TRUE(f.control<QRadioButton>("Option1")->isChecked()) << "the select-all group is separate";
    f.click("Option2");
    EXPECT_FALSE(f.window->controls().upperCase());
}

TEST(Window, LockForBuildRestoresStates)
{
    WindowFixture f;
    f.window->controls().lockForBuild(true);
    EXPECT_FALSE(f.control("cmdCONFERMA")->isEnabled());
    EXPECT_FALSE(f.control("txtMAX_N_FILES")->isEnabled());
    // The exit button stays usable during the lock, so that a user can still end the program while
    // a build runs.
    EXPECT_TRUE(f.control("cmdFINE")->isEnabled());
    // Under the lock a change of state is remembered and not shown: Command5 still looks disabled
    // on the next line, and appears enabled once the lock is gone.
    f.window->controls().setEnabled(Button::Command5, true);  // enabled by the build while locked
    EXPECT_FALSE(f.control("Command5")->isEnabled());
    f.window->controls().lockForBuild(false);
    EXPECT_TRUE(f.control("cmdCONFERMA")->isEnabled());
    EXPECT_TRUE(f.control("Command5")->isEnabled());
    // Unlocking puts back each button's own state and does not simply enable them all: Command1
    // was disabled before the lock, nobody enabled it meanwhile, and so it stays disabled.
    EXPECT_FALSE(f.control("Command1")->isEnabled());
}

}  // namespace
}  // namespace gal::test

#include "app/main_module.h"
#include "platform/qt/qt_platform.h"

#include <QMessageBox>
#include <QTimer>

namespace gal::test {
namespace {

TEST(Window, QtOwnTextsAreItalian)
{
    // Must come before the box is made, because the standard buttons get their texts, translated
    // or not, when they are created.
    ASSERT_TRUE(installItalianQtTexts());
    QMessageBox box(QMessageBox::NoIcon, "Galventorium", "?", QMessageBox::Yes | QMessageBox::No);
    // The ampersand only marks the shortcut letter. This is the check that proves the translation,
    // since "No" reads the same in English and Italian.
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), QString::fromUtf8("Sì"));
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&'), "No");
}

// The real message boxes and file dialogs: the program's title and no icon on a box, each
// carriage return a line break, and every one of them over the program's window, also
// while Qt knows no active window (as right after the previous box closed).
TEST(Window, RealDialogsOpenOverTheWindow)
{
    WindowFixture f;
    struct Seen {
        QString title, text;
        bool noIcon;
        QWidget *parent;
    };
    QList<Seen> seen;
    // Answers the next dialog as soon as it is open.
    auto answerWith = [&](QMessageBox::StandardButton button) {
        // The timer has to be set before the dialog opens: a modal call does not return until it
        // is answered, but its own event loop runs the timer. That is why each answerWith stands
        // ahead of the call it answers.
        QTimer::singleShot(0, [&seen, button] {
            QDialog *dialog = shownDialog();
            ASSERT_NE(dialog, nullptr);
            auto *box = qobject_cast<QMessageBox *>(dialog);
            // Everything is noted before the button is pressed, as the dialog may be gone once it
            // has been answered.
            seen.append({dialog->windowTitle(), box ? box->text() : QString(),
                         box && box->icon() == QMessageBox::NoIcon, dialog->parentWidget()});
            if (box)
                box->button(button)->click();
            else
                qobject_cast<QDialog *>(dialog)->reject();
        });
    };
    QtEvents events;
    QtMessages messages(events);
    // The pickers keep their settings in a file of the fixture's home folder, so the test neither
    // reads nor changes those of the person running it.
    QtPickers pickers(events, f.home.path() + "/pickers.ini");
    for (int round = 0; round < 2; ++round) {
        // The first round has the program's window active, the second has none. In the second the
        // dialogs cannot find their parent by asking Qt for the active window, and must still open
        // over the same one.
        QApplication::setActiveWindow(round == 0 ? f.window.get() : nullptr);
        seen.clear();
        answerWith(QMessageBox::Ok);
        messages.showOk("Errore nella copia\r\rCopia a b");
        answerWith(QMessageBox::No);
        EXPECT_FALSE(messages.askYesNo("Elenco  x  gia' esistente\r\ncontinuo (S/N) "));
        answerWith(QMessageBox::Yes);
        EXPECT_TRUE(messages.askYesNo("Visualizzo (S/N) "));
        answerWith(QMessageBox::Cancel);
        // A file dialog is no message box, so the answer passed above goes unused and the dialog
        // is rejected; the empty string is how a picker reports that the user gave up.
        EXPECT_EQ(pickers.filePicker("Ricerca", f.home.path(), "*.*", "*.*", 1, Pick::File), "");
        answerWith(QMessageBox::Cancel);
        EXPECT_EQ(pickers.fileDialog(f.home.path(), "*.*", "*.*"), "");

        // Stops here if a dialog did not come or one came too many; otherwise the indexing below
        // would read past the list or compare the wrong boxes.
        ASSERT_EQ(seen.size(), 5) << round;
        EXPECT_EQ(seen[0].text, "Errore nella copia\n\nCopia a b");
        // Carriage return and line feed together make one break, while the two lone carriage
        // returns of the first message make two. Replacing each character by itself would put an
        // empty line in here.
        EXPECT_EQ(seen[1].text, "Elenco  x  gia' esistente\ncontinuo (S/N) ");
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(seen[i].title, "Galventorium") << i;
            EXPECT_TRUE(seen[i].noIcon) << i;
        }
        EXPECT_EQ(seen[3].title, "Ricerca");
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(seen[i].parent, f.window.get()) << "round " << round << ", dialog " << i;
    }
}

// The keys a user tries first: Enter on a button and in the input box, Delete and Ctrl+A
// in the list.
TEST(Window, Keys)
{
    WindowFixture f;
    QDir().mkpath(f.home.path() + "/Foto/Mare");
    writeFile(f.home.path() + "/Foto/a.jpg", "a");
    writeFile(f.home.path() + "/Foto/Mare/b.jpg", "b");

    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        auto *button = f.control<QPushButton>("Command6");
        button->setFocus();
        // The fake keeps its calls over all three keys, so the count is taken anew each time:
        // exactly one more also catches a key that runs the button twice.
        const qsizetype before = f.fakes.pickers.calls.size();
        QTest::keyClick(button, key);
        EXPECT_EQ(f.fakes.pickers.calls.size(), before + 1) << "key " << key << " runs the focused button";
    }

    f.type("txtPATH_RICERCA", f.home.path() + "/Foto/");
    QTest::keyClick(f.control<QLineEdit>("txtPATH_RICERCA"), Qt::Key_Return);
    // Two files, because the scan goes into subfolders: a.jpg lies in Foto itself and b.jpg in
    // Foto/Mare.
    EXPECT_EQ(f.text("txtNUM_FILE"), "2") << "Enter in the input box loads its files";
    ASSERT_EQ(f.list().size(), 2);

    auto *list = f.control<QAbstractItemView>("List1");
    f.clickRow(0);
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(f.window->controls().listSelected(0) && f.window->controls().listSelected(1))
        << "Ctrl+A selects every row";

    // The click narrows the selection from both rows to b.jpg, so that Delete asks about one file
    // only.
    f.clickRow(1);
    // The answer is queued before the key, since the question is asked and answered while the key
    // is still being handled.
    f.fakes.messages.answers << true;
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(f.fakes.messages.texts(),
              QStringList{"Confermi la cancellazione di " + f.home.path() + "/Foto/Mare/b.jpg dal solo elenco (S/N) "});
    EXPECT_EQ(f.list(), QStringList{f.home.path() + "/Foto/a.jpg"});
}

// A drag from a file manager carries the folders and files as URLs.
void dropOn(QWidget *target, const QList<QUrl> &urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    // In a real drag Qt sends a drop only to a target that accepted the entry. Here both events
    // are sent by hand, so the acceptance is checked between them. A failed ASSERT leaves this
    // helper only; the calling test goes on.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted()) << "the drag is refused";
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Lets whatever the drop put off run before the caller looks at the window.
    QCoreApplication::processEvents();
}

TEST(Window, DropSetsTheInputFolder)
{
    QTemporaryDir work;
    const QString folder = work.path() + "/Vacanze 2024";
    writeFile(folder + "/mare.jpg", "m");
    const struct {
        const char *why;
        const char *target;
        QUrl url;
        QString box;
    } rows[] = {
        {"a folder on the input box", "txtPATH_RICERCA", QUrl::fromLocalFile(folder), folder + "/"},
        {"a folder on the window", "", QUrl::fromLocalFile(folder), folder + "/"},
        {"a file gives its folder", "txtNOME_FILE_HTM", QUrl::fromLocalFile(folder + "/mare.jpg"), folder + "/"},
    };
    for (const auto &row : rows) {
        WindowFixture f;
        // An empty target stands for the window itself, the place where a drop lands that hits
        // none of the controls.
        QWidget *target = *row.target ? f.control(QString::fromUtf8(row.target)) : f.window.get();
        dropOn(target, {row.url});
        EXPECT_EQ(f.text("txtPATH_RICERCA"), row.box) << row.why;
        // Box and state must change together: the box is what the user reads, the state is what
        // the program keeps.
        EXPECT_EQ(f.state.Path_Corrente, row.box) << row.why;
        EXPECT_TRUE(f.fakes.messages.texts().isEmpty()) << row.why;
        // A line edit left to itself takes dropped URLs as text. The window has to act first, so a
        // drop on the output box sets the input folder and leaves the output name alone.
        if (QString::fromUtf8(row.target) == "txtNOME_FILE_HTM") {
            EXPECT_TRUE(f.text("txtNOME_FILE_HTM").endsWith("/index.htm")) << "the output box gets no URL pasted";
        }
        // The scan then reads it.
        f.click("cmdCONFERMA");
        EXPECT_EQ(f.list(), QStringList{folder + "/mare.jpg"}) << row.why;
    }

    WindowFixture f;
    const QString start = f.text("txtPATH_RICERCA");
    // The drag is accepted, as dropOn demands, and refused only at the drop, where the user can be
    // told why: one message, one beep, and the box keeps its folder.
    dropOn(f.control("txtPATH_RICERCA"), {QUrl("sftp://server/foto/mare.jpg")});
    EXPECT_EQ(f.text("txtPATH_RICERCA"), start);
    EXPECT_EQ(f.fakes.messages.texts(),
              QStringList{"Si possono usare solo cartelle e file di questo computer, non sftp://server/foto/mare.jpg"});
    EXPECT_EQ(f.fakes.messages.beeps(), 1);
}

// What the command line and the drop share.
TEST(Window, InputFolderForAPath)
{
    QTemporaryDir work;
    writeFile(work.path() + "/a/b.jpg", "b");
    // The result ends in exactly one separator whether or not the path had one, so "a" and "a/"
    // give the same text and a file name can be appended directly.
    EXPECT_EQ(inputFolderFor(work.path() + "/a"), work.path() + "/a/");
    EXPECT_EQ(inputFolderFor(work.path() + "/a/"), work.path() + "/a/");
    EXPECT_EQ(inputFolderFor(work.path() + "/a/b.jpg"), work.path() + "/a/");
    // A path that does not exist gives an empty string, which no existing folder can give, so a
    // caller can tell the two apart.
    EXPECT_EQ(inputFolderFor(work.path() + "/nessuna"), "");
}

// Through Qt's accessibility, as the screen reader's bridge calls it.
TEST(Window, WhatAScreenReaderGets)
{
    WindowFixture f;
    for (const QString &entry : QStringList{"/foto/a.jpg", "/foto/b.jpg", "/foto/c.jpg"})
        f.window->controls().listAppend(entry);
    QCoreApplication::processEvents();
    QAccessibleInterface *all = QAccessible::queryAccessibleInterface(f.control("Option3_0"));
    ASSERT_TRUE(all && all->actionInterface());
    EXPECT_EQ(all->role(), QAccessible::RadioButton);
    EXPECT_EQ(all->text(QAccessible::Name), "Selez.tutti");
    // A bridge may toggle a radio button or press it. Both have to run the command and not merely
    // set the mark, so this button is toggled and the other one pressed.
    all->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(f.window->controls().listSelected(i)) << "the toggle runs the command";
    EXPECT_TRUE(all->state().checked);
    QAccessibleInterface *none = QAccessible::queryAccessibleInterface(f.control("Option3_1"));
    none->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(f.window->controls().listSelected(i)) << "the press runs the command";

    // A row's actions select it alone, and add it or take it out.
    QAccessibleInterface *rows = QAccessible::queryAccessibleInterface(f.control("List1"));
    ASSERT_TRUE(rows && rows->child(2) && rows->child(2)->actionInterface());
    // The three actions on rows build on each other, from an empty selection: the press leaves row
    // 2 alone, the toggle of row 0 gives 0 and 2, and the toggle of row 2 leaves 0.
    rows->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(f.window->controls().listCurrentIndex(), 2);
    rows->child(0)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(f.window->controls().listSelected(0) && f.window->controls().listSelected(2));
    EXPECT_FALSE(f.window->controls().listSelected(1));
    rows->child(2)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(f.window->controls().listSelected(2));
    EXPECT_TRUE(rows->child(0)->state().selected);

    EXPECT_EQ(QAccessible::queryAccessibleInterface(f.control("cmdFINE"))->text(QAccessible::Name), "Fine");
    EXPECT_EQ(f.control<QPushButton>("cmdFINE")->text(), "F I N E");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(f.window.get())->role(), QAccessible::Window);
    int credits = 0;
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(f.window.get());
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface *child = window->child(i);
        if (child && !child->state().invisible && child->text(QAccessible::Name) == "Galventorium per il web")
            ++credits;
    }
    // The count must be exactly one: 0 would mean that the credit is hidden from the reader
    // altogether, 2 that its shadow is read out as well.
    EXPECT_EQ(credits, 1) << "the credit and its shadow are read once";
}

TEST(Window, HelpWhereAUserLooks)
{
    WindowFixture f;
    for (const QString &name :
         QStringList{"Label7", "txtMAX_N_FILES", "Label8", "Check1", "Check2", "Option1", "Option2"})
        EXPECT_FALSE(f.control(name)->toolTip().isEmpty()) << name.toStdString();

    QApplication::setActiveWindow(f.window.get());
    // F1 goes to the control with the focus, as from a keyboard, and has to find its way from
    // there to the window's help.
    QTest::keyClick(f.window->focusWidget(), Qt::Key_F1);
    ASSERT_EQ(f.fakes.viewer.desktopOpened.size(), 1);
    const QString page = f.fakes.viewer.desktopOpened.first();
    // The page is written under the user's cache folder and then opened from there, so help also
    // works where the program's own folder cannot be written to.
    EXPECT_TRUE(page.startsWith(f.home.path() + "/.cache/galventorium/")) << page.toStdString();
    const QString html = QString::fromUtf8(readFile(page));
    EXPECT_TRUE(html.contains("Making a site")) << "the README's user part";
    EXPECT_FALSE(html.contains("Set-up on a fresh Debian")) << "not the developers' part";
}

// After a scan the band says what the type left out of the list.
TEST(Window, ScanTellsWhatItLeftOut)
{
    WindowFixture f;
    const QString folder = f.home.path() + "/Foto/";
    // Eight files, of which one is listed and seven are left out. The names cover the edge cases:
    // b.JPEG and c.jpeg count as one type, .jpeg is not .jpg, and LEGGIMI has no type at all.
    for (const QString &name : QStringList{"a.jpg", "b.JPEG", "c.jpeg", "d.png", "e.mp4", "f.mp4", "g.mp4", "LEGGIMI"})
        writeFile(folder + name, "x");
    f.type("txtPATH_RICERCA", folder);
    f.click("cmdCONFERMA");
    ASSERT_EQ(f.list(), QStringList{folder + "a.jpg"});
    const ProgressModel::View v = f.fakes.progress.view();
    EXPECT_TRUE(v.line1.startsWith("Trovati 1 file in 1 cartella")) << v.line1.toStdString();
    // The types come by falling count, 3, 2, 1 and 1, with the files without a type at the end;
    // together they make up the seven missing from the list.
    EXPECT_EQ(v.line2, "non elencati: 3 .mp4, 2 .jpeg, 1 .png, 1 senza tipo");

    // Nothing left out, nothing said.
    WindowFixture g;
    writeFile(g.home.path() + "/Solo/a.jpg", "a");
    g.type("txtPATH_RICERCA", g.home.path() + "/Solo/");
    g.click("cmdCONFERMA");
    // The second line is empty and not a count of zero, so the band speaks of files left out only
    // when there are some.
    EXPECT_EQ(g.fakes.progress.view().line2, "");
}

}  // namespace
}  // namespace gal::test
