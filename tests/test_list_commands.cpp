/*
 * Drives the window's entry list through its scan, insert, delete, clear and select commands, and
 * checks what each leaves in the list, the counter box, the buttons and the message log. A test
 * fills a temporary tree or the list itself, queues answers in the fakes, clicks, then compares
 * what the fakes recorded. The event hook is the way into a running command: it is called while a
 * scan handles events, so a test can sample the controls, click other buttons or end the program
 * halfway. Answers have to be queued before the click that consumes them.
 */
#include "tests/scan_fixture.h"

#include <QListView>
#include <functional>
#include <gtest/gtest.h>

namespace gal::test {
namespace {

// The refusal has to come before the scan touches anything. An entry and a cells-per-row value are
// planted first, and both must survive, along with the empty counter and the state of the buttons.
TEST(ScanCommand, RefusesAnExtensionWithADot)
{
    Tree t;
    t.files({"a.jpg"});
    for (const QString &extension : QStringList{".jpg", "*.jpg", "jpg."}) {
        WindowFixture f;
        f.window->controls().listAppend("/prima.jpg");
        f.window->controls().setText(TextBox::txtMAX_PER_RIGA, "7");
        EXPECT_EQ(scan(f, t.root, extension), QStringList{"/prima.jpg"}) << extension;
        EXPECT_EQ(seen(f.fakes.messages),
                  (QStringList{"beep", "ok: Indicare solo l'estensione dei files da cercare !!!"}))
            << extension;
        EXPECT_TRUE(f.fakes.cursor.changes.isEmpty()) << "the busy pointer never shows";
        EXPECT_TRUE(f.fakes.fs.log.isEmpty()) << "nothing is read";
        EXPECT_EQ(f.text("txtNUM_FILE"), "");
        EXPECT_EQ(f.text("txtMAX_PER_RIGA"), "7");
        EXPECT_TRUE(f.control("cmdCONFERMA")->isEnabled());
        EXPECT_FALSE(f.control("Command1")->isEnabled());
    }
}

// The cells per row depend on the total in the list and on the screen width. Up to 54 entries give
// 1; from 55 on, a width below 800 gives 4 and 800 or more gives 5. The row {54, true, 799.9}
// makes 54 + 1 = 55 entries and stays at 4, so the width is not rounded up before it is compared.
TEST(ScanCommand, CountBuildButtonAndCellsPerRow)
{
    Tree t;
    t.files({"a.jpg"});
    const struct {
        int listedBefore;
        bool fileFound;
        double screenWidth;
        const char *perRow;
    } cases[] = {
        {0, false, 1024, "1"},  // a scan that finds nothing
        {0, true, 700, "1"},    {53, true, 700, "1"},  // 54 entries
        {54, true, 799, "4"},  // 55 entries
        {54, true, 799.9, "4"}, {54, true, 800, "5"}, {55, false, 1024, "5"},  // entries of earlier scans count too
    };
    for (const auto &c : cases) {
        WindowFixture f(c.screenWidth);
        for (const QString &e : numbered(c.listedBefore))
            f.window->controls().listAppend(e);
        QList<bool> buttonDuringScan, busyDuringScan;
        // Samples are taken inside the scan, since by the time it returns the button is enabled
        // and the pointer normal again.
        f.fakes.events.hook = [&] {
            buttonDuringScan.append(f.control("cmdCONFERMA")->isEnabled());
            busyDuringScan.append(f.fakes.cursor.busy);
        };
        // A scan appends to what is already listed, so the expected total is the old entries plus
        // the one file of the tree when the extension matches it. With "gif" nothing matches and
        // the total stays as it was.
        const int total = c.listedBefore + (c.fileFound ? 1 : 0);
        scan(f, t.root, c.fileFound ? "jpg" : "gif");
        const std::string row = std::to_string(total) + " entries, width " + std::to_string(c.screenWidth);
        EXPECT_EQ(f.window->controls().listCount(), total) << row;
        EXPECT_EQ(f.text("txtNUM_FILE"), QString::number(total)) << row;
        EXPECT_EQ(f.text("txtMAX_PER_RIGA"), QString::fromLatin1(c.perRow)) << row;
        EXPECT_EQ(f.control("Command1")->isEnabled(), total > 0) << row;
        EXPECT_FALSE(f.control("Command5")->isEnabled()) << row;
        EXPECT_EQ(seen(f.fakes.messages), QStringList{"beep"}) << row;
        // Exactly one switch on and one switch off, also when nothing is found.
        EXPECT_EQ(f.fakes.cursor.changes, (QList<bool>{true, false})) << row;
        EXPECT_TRUE(f.control("cmdCONFERMA")->isEnabled()) << row;
        if (c.fileFound) {
            // Without this check the two below would pass on empty lists, that is, if the hook had
            // never run.
            ASSERT_FALSE(buttonDuringScan.isEmpty());
            EXPECT_FALSE(buttonDuringScan.contains(true)) << row;
            EXPECT_FALSE(busyDuringScan.contains(false)) << row;
        }
    }
}

// The picker opens in the folder part of the search box, cut after the last separator:
// "/foto/mare/x" gives "/foto/mare/", and "foto", which has no separator, gives an empty start
// folder. The picked name is listed with its blanks, but a name of blanks alone adds nothing.
TEST(InsertCommand, AddsThePickedFileUnchanged)
{
    const struct {
        const char *why;
        const char *box;
        const char *picked;  // nullptr: cancelled
        const char *startFolder;
        QStringList listed;
    } cases[] = {
        {"any type, as picked", "/foto/mare/*.*", "/altro/note.txt", "/foto/mare/", {"/altro/note.txt"}},
        {"blanks kept in the entry", "/foto/", " /altro/a b.jpg ", "/foto/", {" /altro/a b.jpg "}},
        {"cancelled", "/foto/mare/x", nullptr, "/foto/mare/", {}},
        {"only blanks count as cancelled", "/foto/", "   ", "/foto/", {}},
        {"box without a separator", "foto", "/a.jpg", "", {"/a.jpg"}},
    };
    for (const auto &c : cases) {
        WindowFixture f;
        f.window->controls().setText(TextBox::txtPATH_RICERCA, QString::fromUtf8(c.box));
        // A cancelled picker is played by queuing no answer at all.
        if (c.picked)
            f.fakes.pickers.answers.enqueue(QString::fromUtf8(c.picked));
        // The start value differs from each expected folder, the empty one included, so the later
        // comparison shows that Path_Corrente was already set when the picker opened.
        QString correnteWhileOpen = "untouched";
        int eventsBeforeClose = -1;
        f.fakes.pickers.onOpen = [&](const FakePickers::Call &) {
            correnteWhileOpen = f.state.Path_Corrente;
            eventsBeforeClose = f.fakes.events.calls;
        };
        f.click("cmdIns_File");
        EXPECT_EQ(f.list(), c.listed) << c.why;
        ASSERT_EQ(f.fakes.pickers.calls.size(), 1) << c.why;
        const FakePickers::Call &call = f.fakes.pickers.calls.first();
        EXPECT_FALSE(call.standardDialog);
        EXPECT_EQ(call.caption, "Ricerca cartelle/directory contenenti Foto/Film/Suoni");
        EXPECT_EQ(call.startFolder, QString::fromUtf8(c.startFolder)) << c.why;
        EXPECT_EQ(call.pattern1, "*.*");
        EXPECT_EQ(call.pattern2, "*.*");
        EXPECT_EQ(call.mode, 1);
        EXPECT_EQ(correnteWhileOpen, QString::fromUtf8(c.startFolder)) << c.why;
        EXPECT_EQ(f.fakes.events.calls, eventsBeforeClose + 1) << "events are handled once the picker closes";
        EXPECT_EQ(seen(f.fakes.messages), QStringList{"beep"}) << c.why;
        const bool added = !c.listed.isEmpty();
        // After a cancelled pick the counter box stays empty; it does not turn to 0.
        EXPECT_EQ(f.text("txtNUM_FILE"), added ? QString("1") : QString()) << c.why;
        EXPECT_EQ(f.control("Command1")->isEnabled(), added) << c.why;
        EXPECT_EQ(f.control("Command5")->isEnabled(), added) << c.why;
    }
}

// The number of selected rows decides the path: none changes nothing, several go without a
// question, and a single one is confirmed first. The single case also needs a current row, because
// a selection without one ends in the error box and deletes nothing.
TEST(DeleteCommand, Cases)
{
    const QStringList seven = numbered(7);
    auto without = [&](std::initializer_list<int> rows) {
        QStringList l = seven;
        // Rows are removed from the last to the first, so that a removal does not shift those
        // still to come: {1, 3, 5} takes out 5, then 3, then 1. The rows must therefore be given
        // in ascending order.
        for (auto it = std::rbegin(rows); it != std::rend(rows); ++it)
            l.removeAt(*it);
        return l;
    };
    const struct {
        const char *why;
        std::function<void(WindowFixture &)> select;
        QList<bool> answers;
        QStringList listed;
        QStringList seen;
    } cases[] = {
        {"nothing selected: same entries, no question", [](WindowFixture &) {}, {}, seven, {}},
        {"three selected go at once",
         [](WindowFixture &f) {
             f.clickRow(1);
             f.clickRow(3, Qt::ControlModifier);
             f.clickRow(5, Qt::ControlModifier);
         },
         {},
         without({1, 3, 5}),
         {}},
        {"one selected, Yes",
         [](WindowFixture &f) { f.clickRow(2); },
         {true},
         without({2}),
         {"yesno: Confermi la cancellazione di /foto/e2 dal solo elenco (S/N) "}},
        {"one selected, No",
         [](WindowFixture &f) { f.clickRow(2); },
         {false},
         seven,
         {"yesno: Confermi la cancellazione di /foto/e2 dal solo elenco (S/N) "}},
        {"one selected without a current entry",
         [](WindowFixture &f) { f.window->controls().listSetSelected(4, true); },
         {},
         seven,
         {"beep", "ok: SELEZIONARE UN FILE IN ELENCO tra i possibili  7 files !!!"}},
    };
    for (const auto &c : cases) {
        WindowFixture f;
        f.window->controls().listReplace(seven);
        // Replacing the list directly bypasses the scan, so the counter is set by hand to show
        // that the command leaves it alone.
        f.window->controls().setText(TextBox::txtNUM_FILE, "7");
        c.select(f);
        for (bool a : c.answers)
            f.fakes.messages.answers.enqueue(a);
        f.click("cmdCANC_FILE");
        EXPECT_EQ(f.list(), c.listed) << c.why;
        EXPECT_EQ(seen(f.fakes.messages), c.seen) << c.why;
        EXPECT_EQ(f.fakes.messages.unanswered, 0) << c.why;
        EXPECT_EQ(f.text("txtNUM_FILE"), "7") << c.why;
        // Both numbers stay at 7 even where entries went, so neither can be taken as the list's
        // length after a deletion.
        EXPECT_EQ(f.state.N_Elenco, 7) << c.why;
    }

    WindowFixture empty;
    empty.click("cmdCANC_FILE");
    EXPECT_TRUE(empty.list().isEmpty());
    EXPECT_TRUE(empty.fakes.messages.shown.isEmpty());
    EXPECT_EQ(empty.state.N_Elenco, 0);

    // Far more entries stay than the thousand places of the original.
    WindowFixture many;
    const QStringList entries = numbered(1500);
    many.window->controls().listReplace(entries);
    // The first and last of 1500 rows are selected, which leaves the 1498 between them and tries
    // both ends of the list. With two selected, no question is asked.
    many.window->controls().listSetSelected(0, true);
    many.window->controls().listSetSelected(1499, true);
    many.click("cmdCANC_FILE");
    EXPECT_EQ(many.list(), entries.mid(1, 1498));
    EXPECT_TRUE(selectedRows(many).isEmpty());
    EXPECT_EQ(many.window->controls().listCurrentIndex(), -1);
}

// Clearing the list empties only the list: the counter and the build button keep their state from
// the scan. The select options must also cope with the empty list that remains.
TEST(ListCommands, NewListAndSelectAllOrNone)
{
    Tree t;
    t.files({"a.jpg", "b.jpg", "c.jpg"});
    WindowFixture f;
    scan(f, t.root, "jpg");
    f.click("Option3_0");
    EXPECT_EQ(selectedRows(f), (QList<int>{0, 1, 2}));
    f.window->controls().listSetSelected(1, false);
    f.click("Option3_0");
    EXPECT_EQ(selectedRows(f), (QList<int>{0, 1, 2})) << "a second click on the checked option selects again";
    f.click("Option3_1");
    EXPECT_TRUE(selectedRows(f).isEmpty());
    f.click("Command2");
    EXPECT_TRUE(f.list().isEmpty());
    EXPECT_EQ(f.text("txtNUM_FILE"), "3") << "the counter keeps the count of the last scan";
    EXPECT_TRUE(f.control("Command1")->isEnabled());
    f.click("Option3_0");
    f.click("Option3_1");
    EXPECT_TRUE(f.list().isEmpty());
    // The one beep is the scan's own; selecting and clearing add none.
    EXPECT_EQ(f.fakes.messages.beeps(), 1);
}

// Runs ten actions in turn from inside a running scan, among them deleting, clearing, building and
// a second click on scan. The outcome must still be that of one scan over the root it started
// with, with the counter equal to what the list holds at the end.
TEST(ScanCommand, ClicksDuringTheScanAreSafe)
{
    Tree t;
    QStringList names;
    for (int folder = 0; folder < 4; ++folder)
        for (int file = 0; file < 20; ++file)
            names.append(QStringLiteral("d%1/f%2.jpg").arg(folder).arg(file));
    t.files(names);

    WindowFixture f;
    QTemporaryDir out;  // a build clicked during the scan writes here, not beside the program
    f.window->controls().setText(TextBox::txtNOME_FILE_HTM, out.path() + "/index.htm");
    f.window->controls().listAppend("/prima.jpg");
    f.click("Option3_0");
    // Questions raised by the actions get Yes, so a confirmed deletion really takes entries away
    // under the scan.
    f.fakes.messages.defaultAnswer = true;
    const std::function<void()> actions[] = {
        [&] { f.click("Option3_0"); },
        [&] { f.click("cmdCANC_FILE"); },
        [&] { f.click("cmdCONFERMA"); },
        [&] {
            f.fakes.pickers.answers.enqueue("/altro/z.jpg");
            f.click("cmdIns_File");
        },
        [&] {
            f.window->controls().lockForBuild(true);
            f.window->controls().lockForBuild(false);
        },  // a build inside the scan
        [&] { f.click("Command1"); },
        [&] {
            f.clickRow(0);
            f.click("cmdCANC_FILE");
        },
        [&] { f.click("Option3_1"); },
        [&] { f.click("Command2"); },
        [&] { f.window->controls().setText(TextBox::txtPATH_RICERCA, "/"); },
    };
    int calls = 0;
    bool inHook = false;
    QList<bool> scanButton;
    f.fakes.events.hook = [&] {
        // An action can handle events itself, as the insert command does, and would call the hook
        // again. The flag keeps actions from nesting.
        if (inHook)
            return;
        inHook = true;
        actions[calls++ % std::size(actions)]();
        scanButton.append(f.control("cmdCONFERMA")->isEnabled());
        inHook = false;
    };
    scan(f, t.root, "jpg");
    // The hook refers to locals declared after the window fixture, which are destroyed before it,
    // so it is dropped once the scan is over.
    f.fakes.events.hook = nullptr;

    // With ten actions in rotation, more than 30 calls mean that each ran at least three times.
    EXPECT_GT(calls, int(std::size(actions)) * 3);
    EXPECT_FALSE(scanButton.contains(true)) << "nothing gives the scan button back while the scan runs";
    EXPECT_TRUE(f.control("cmdCONFERMA")->isEnabled());
    EXPECT_FALSE(f.fakes.cursor.busy);
    EXPECT_EQ(f.window->Livello(), 0);
    EXPECT_EQ(f.text("txtNUM_FILE"), QString::number(f.window->controls().listCount()));
    EXPECT_EQ(f.fakes.fs.log.filter("enumerate").size(), 5) << "one scan: the root and its four folders, once each";
    for (const QString &entry : f.list())
        EXPECT_TRUE(entry.startsWith(t.root) || entry == "/altro/z.jpg" || entry == "/prima.jpg")
            << entry.toStdString();
}

// Thirty files lie in the root, so a stop at the fifth event call falls before either subfolder is
// entered. The log then holds the root's enumeration alone, and the five entries listed so far
// stay.
TEST(ScanCommand, StopsAtOnceWhenTheProgramEnds)
{
    Tree t;
    QStringList names{"A/a.jpg", "B/b.jpg"};
    for (int i = 0; i < 30; ++i)
        names.append(QStringLiteral("f%1.jpg").arg(i));
    t.files(names);
    WindowFixture f;
    f.fakes.events.hook = [&] {
        if (f.fakes.events.calls == 5)
            f.fakes.events.quit = true;
    };
    scan(f, t.root, "jpg");
    EXPECT_EQ(f.window->controls().listCount(), 5);
    EXPECT_EQ(f.fakes.fs.log, QStringList{"enumerate " + t.root + "/"});
    EXPECT_EQ(f.window->Livello(), 0);
    EXPECT_TRUE(f.fakes.messages.shown.isEmpty()) << "no closing beep";
    // The early end takes the same way out as a full scan for the button and the pointer: both are
    // restored, and only the beep is left out.
    EXPECT_TRUE(f.control("cmdCONFERMA")->isEnabled());
    EXPECT_FALSE(f.fakes.cursor.busy);
}

}  // namespace
}  // namespace gal::test
