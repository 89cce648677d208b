// The file list at any length: what it keeps, how its rows answer the mouse and the
// keys, and the folder order that the scan builds on.
#include "tests/scan_fixture.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QRandomGenerator>
#include <QScrollBar>
#include <functional>
#include <gtest/gtest.h>

namespace gal::test {
namespace {

// Drives the window's file list through a WindowFixture and reads it back both through the
// window's controls and through the Qt view looked up here, so storage, view and accessibility
// tree have to agree. The list tests fill it with listAppend or listReplace, act on it with clicks
// and keys, then compare texts, selection and current row. Appended rows are counted at once but
// reach the view's model when events are processed. The last two tests turn to what feeds the
// list: FolderListing's sort is held against a plainly written order, and a scan of a real folder
// runs while a fake event source counts its calls and can end the program.
QAbstractItemView *listView(const WindowFixture &f) { return f.control<QAbstractItemView>(QStringLiteral("List1")); }

// Compares whole texts after appending, removing, replacing and clearing, so a text split or
// shared in storage must still be joined back unit for unit, including empty texts, a name of
// 70000 letters and UTF-16 that is not well formed.
TEST(FileList, EveryTextComesBackAsItWasAppended)
{
    // Texts of every shape, in folders that come back after others, and enough of them
    // to fill many blocks of the list's storage.
    QStringList texts = {"",
                         "/",
                         "senza barra",
                         "/a/b/",
                         "/a/b/c.jpg",
                         "/a/x/c.jpg",
                         "/a/b/d.jpg",
                         "/a/b/c.jpg",
                         "<" + QStringLiteral("/a/b") + ">",
                         " /a/b/ spazio ",
                         "/a/b/" + QString(70000, u'n'),
                         QString(300, u'c') + "/" + QString(300, u'c') + "/x.jpg",
                         QStringLiteral("/gi\u00f9/caff\u00e8/\U0001F600.jpg"),
                         QString::fromUtf16(u"/non utf8/\xDCFF\xDC80.jpg"),
                         QString::fromUtf16(u"/rotto/\xD800.jpg")};
    // The folder changes with each entry and comes back after seven, so neighbours never share
    // one: entry 0 is in cartella_0, entry 1 in cartella_1, entry 7 in cartella_0 again.
    for (int i = 0; i < 3000; ++i)
        texts.append(QStringLiteral("/cartella_%1/foto_%2.jpg").arg(i % 7).arg(i));

    WindowFixture f;
    for (const QString &text : std::as_const(texts)) {
        // The count alternates the two forms of listAppend: at an even count folder and name go in
        // apart, at an odd count the whole text. Without a slash lastIndexOf gives -1, so first(0)
        // is empty and sliced(0) is the whole text, as for "senza barra", appended at count 2.
        if (f.window->controls().listCount() % 2) {
            f.window->controls().listAppend(text);
        } else {
            const qsizetype slash = text.lastIndexOf(u'/');
            f.window->controls().listAppend(text.first(slash + 1), QStringView(text).sliced(slash + 1));
        }
    }
    EXPECT_EQ(f.list(), texts);
    // Index 14 is the last of the texts written out above, the one with a high surrogate that has
    // no partner. A detour through UTF-8 would lose it.
    EXPECT_EQ(f.window->controls().listText(14), texts[14]);

    // Removing keeps the others as they were, in their order.
    f.window->controls().listRemove(int(texts.size()) - 1);
    // Removals run from the highest index down, so an index still means the same entry in the list
    // and in texts: first the last one, then 10, the name of 70000 letters, then 0, the empty
    // text.
    f.window->controls().listRemove(10);
    f.window->controls().listRemove(0);
    texts.removeLast();
    texts.removeAt(10);
    texts.removeAt(0);
    EXPECT_EQ(f.list(), texts);

    f.window->controls().listReplace(texts.mid(5, 20));
    EXPECT_EQ(f.list(), texts.mid(5, 20));
    f.window->controls().listClear();
    EXPECT_TRUE(f.list().isEmpty());
    f.window->controls().listAppend("/dopo/a.jpg");
    EXPECT_EQ(f.list(), QStringList{"/dopo/a.jpg"});
}

// Appending one by one must not cost one view update per entry. The count is right straight after
// the loop, while the model tells its views of all 5000 rows in one rowsInserted, sent once events
// are processed.
TEST(FileList, AppendsReachTheViewInOneInsertionPerRound)
{
    WindowFixture f;
    QAbstractItemModel *model = listView(f)->model();
    int insertions = 0;
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] { ++insertions; });
    for (const QString &e : numbered(5000))
        f.window->controls().listAppend(e);
    EXPECT_EQ(f.window->controls().listCount(), 5000) << "the list counts what it holds at once";
    QCoreApplication::processEvents();
    EXPECT_EQ(insertions, 1);
    EXPECT_EQ(model->rowCount(), 5000);
    EXPECT_EQ(model->index(4999, 0).data().toString(), "/foto/e4999");
}

TEST(FileList, MouseAndKeysSelectAsInAListBox)
{
    using Step = std::function<void(WindowFixture &)>;
    // The steps look the view up when they run, not when they are built, because the table is made
    // before any window exists and each case opens its own.
    auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}) {
        return Step([k, m](WindowFixture &f) { QTest::keyClick(listView(f), k, m); });
    };
    auto row = [](int r, Qt::KeyboardModifiers m = {}) { return Step([r, m](WindowFixture &f) { f.clickRow(r, m); }); };
    const int count = 300;
    // Selected rows and current row are checked apart because they can differ: after clicking 1,
    // Ctrl+clicking 4 and Ctrl+clicking 1 again, just row 4 is selected while row 1 stays current.
    // The steps of a case run in order, and Shift extends from the row the earlier steps left as
    // the starting point.
    const struct {
        const char *why;
        QList<Step> steps;
        QList<int> selected;
        int current;
    } cases[] = {
        {"a click selects one row", {row(3)}, {3}, 3},
        {"a second click moves it", {row(3), row(6)}, {6}, 6},
        {"Shift+click selects the range from the row clicked before",
         {row(2), row(5, Qt::ShiftModifier)},
         {2, 3, 4, 5},
         5},
        {"Shift+click upwards", {row(5), row(2, Qt::ShiftModifier)}, {2, 3, 4, 5}, 2},
        {"Ctrl+click adds and takes away", {row(1), row(4, Qt::ControlModifier), row(1, Qt::ControlModifier)}, {4}, 1},
        {"arrow keys move the selected row", {row(0), key(Qt::Key_Down), key(Qt::Key_Down), key(Qt::Key_Up)}, {1}, 1},
        {"Shift+arrows extend",
         {row(1), key(Qt::Key_Down, Qt::ShiftModifier), key(Qt::Key_Down, Qt::ShiftModifier)},
         {1, 2, 3},
         3},
        {"Home and End", {row(4), key(Qt::Key_End)}, {count - 1}, count - 1},
        {"Shift+Home from below", {row(3), key(Qt::Key_Home, Qt::ShiftModifier)}, {0, 1, 2, 3}, 0},
        {"an arrow at the end stays there", {row(0), key(Qt::Key_End), key(Qt::Key_Down)}, {count - 1}, count - 1},
    };
    for (const auto &c : cases) {
        // A new window for each case keeps the selection and the starting row of a Shift range
        // from leaking into the next one.
        WindowFixture f;
        f.window->controls().listReplace(numbered(count));
        for (const Step &step : c.steps)
            step(f);
        EXPECT_EQ(selectedRows(f), c.selected) << c.why;
        EXPECT_EQ(f.window->controls().listCurrentIndex(), c.current) << c.why;
    }

    // Ctrl+A selects every entry.
    WindowFixture f;
    f.window->controls().listReplace(numbered(count));
    f.clickRow(7);
    QTest::keyClick(listView(f), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selectedRows(f).size(), count);
}

TEST(FileList, RowsStayWhereTheyAreShownWhileScrolling)
{
    WindowFixture f;
    const int count = 200000;
    QStringList entries;
    for (int i = 0; i < count; ++i)
        entries.append(QStringLiteral("/album/cartella_%1/foto_%2.jpg").arg(i / 100).arg(i));
    f.window->controls().listReplace(entries);
    QAbstractItemView *view = listView(f);
    QCoreApplication::processEvents();

    // A page down moves the current row by the rows the list shows whole.
    f.clickRow(0);
    // Despite its name, page is the height of one row. Dividing the viewport's height by it drops
    // a row shown in part, so a viewport of 205 pixels with rows of 20 counts 10 rows.
    const int page = view->visualRect(view->model()->index(0, 0)).height();
    const int shown = view->viewport()->height() / page;
    ASSERT_GT(shown, 5);
    QTest::keyClick(view, Qt::Key_PageDown);
    EXPECT_EQ(f.window->controls().listCurrentIndex(), shown);

    // Far down the list, the row under the mouse is the one clicked.
    for (const int target : {count / 2, count - 1, 12345}) {
        // The row is scrolled into view first, since indexAt and the click work on viewport
        // positions. The targets jump to the middle, to the end and back up, so a position that
        // drifts with distance would pick a neighbouring row.
        view->scrollTo(view->model()->index(target, 0), QAbstractItemView::PositionAtCenter);
        const QRect rect = view->visualRect(view->model()->index(target, 0));
        ASSERT_TRUE(view->viewport()->rect().contains(rect.center())) << target;
        EXPECT_EQ(view->indexAt(rect.center()).row(), target);
        f.clickRow(target);
        EXPECT_EQ(selectedRows(f), QList<int>{target});
        EXPECT_EQ(f.window->controls().listText(f.window->controls().listCurrentIndex()), entries[target]);
    }
    // The scroll bar counts in rows: with 20 rows shown whole its maximum is 200000 - 20 = 199980,
    // the top row at which the last entry is still shown whole.
    EXPECT_EQ(view->verticalScrollBar()->maximum(), count - shown) << "the last row can be scrolled to the bottom";

    // Selecting all and deleting takes every entry at once.
    f.click("Option3_0");
    EXPECT_TRUE(f.window->controls().listSelected(count - 1));
    f.click("cmdCANC_FILE");
    EXPECT_TRUE(f.list().isEmpty());
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);
}

TEST(FileList, AssistiveTechnologySeesAListOfTheRows)
{
    WindowFixture f;
    f.window->controls().listReplace(numbered(1000));
    f.clickRow(3);
    QAbstractItemView *view = listView(f);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->childCount(), 1000);

    QAccessibleInterface *row = list->child(3);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(row->text(QAccessible::Name), "/foto/e3");
    EXPECT_TRUE(row->state().selected);
    EXPECT_FALSE(list->child(4)->state().selected);
    EXPECT_TRUE(list->child(999)->state().offscreen);
    EXPECT_EQ(list->indexOfChild(row), 3);
    // childAt takes screen coordinates, which is what rect gives. The comparisons with row are
    // between pointers, so asking for the same row by position, by index or by focus has to give
    // the same interface object.
    EXPECT_EQ(list->childAt(row->rect().center().x(), row->rect().center().y()), row);
    EXPECT_EQ(list->focusChild(), row);

    // A removed row moves the ones after it up, for assistive technology too.
    f.window->controls().listRemove(0);
    EXPECT_EQ(list->childCount(), 999);
    EXPECT_EQ(list->child(3)->text(QAccessible::Name), "/foto/e4");
}

// The rule the folder order follows, as plainly as it can be written.
bool plainOrder(const QString &a, const QString &b)
{
    const QString x = a, y = b;
    for (qsizetype i = 0; i < qMin(x.size(), y.size()); ++i) {
        char16_t p = x[i].unicode(), q = y[i].unicode();
        // Folds the ASCII letters alone, by hand: "Z" becomes "z" but "È" stays as it is. A
        // locale's or Unicode's folding would give another order.
        if (p >= u'A' && p <= u'Z')
            p += 32;
        if (q >= u'A' && q <= u'Z')
            q += 32;
        if (p != q)
            return p < q;
    }
    // Reached when one name begins the other or both fold alike. The shorter goes first, so "a"
    // precedes "a.jpg"; at equal length the unfolded code units decide, so "IMG_2024" precedes
    // "img_2024". Different names therefore never tie, and the sorted result is unique.
    return x.size() != y.size() ? x.size() < y.size() : x < y;
}

TEST(FolderListing, SortsByTheLetterCaseAsideRuleAtAnySize)
{
    // Names that share long beginnings, differ in case only, begin one another, and hold
    // characters on both sides of the ASCII letters and beyond 16 bits.
    const QStringList pieces = {"IMG_2024",
                                "img_2024",
                                "0",
                                "1",
                                "9",
                                "_",
                                "a",
                                "A",
                                "b",
                                "Z",
                                "[",
                                QStringLiteral("\u00e8"),
                                QStringLiteral("\U0001F600"),
                                QStringLiteral("\uFF21"),
                                ".jpg",
                                ".JPG",
                                " "};
    // The fixed seed gives the same names on every run, so a failure can be repeated.
    QRandomGenerator random(12);
    for (const int count : {2, 7, 500, 100000}) {
        QStringList names;
        while (names.size() < count) {
            QString name;
            for (int p = 1 + int(random.bounded(5)); p > 0; --p)
                name += pieces[int(random.bounded(pieces.size()))];
            names.append(name);
        }
        names.removeDuplicates();
        QStringList expected = names;
        std::sort(expected.begin(), expected.end(), plainOrder);

        int pauses = 0;
        for (const bool pausing : {false, true}) {
            FolderListing listing;
            for (const QString &n : std::as_const(names))
                listing.add(n, FolderListing::File);
            listing.add(QStringLiteral("cartella"), FolderListing::Folder);
            // The callback returns true each time it is called, which lets the sort go on, and
            // counts its calls. The sort without it and the sort with it must give the same order.
            listing.sortByName(pausing ? std::function<bool()>([&] { return ++pauses > 0; }) : nullptr);
            QStringList sorted;
            for (qsizetype i = 0; i < listing.fileCount(); ++i)
                sorted.append(listing.file(i).toString());
            EXPECT_EQ(sorted, expected) << count << " names, pausing " << pausing;
            EXPECT_EQ(listing.folder(0), u"cartella");
        }
        if (count > 50000) {
            EXPECT_GT(pauses, 3) << "a huge folder lets the window handle its events while it is sorted";
        }
    }
}

TEST(Scan, AHugeFolderLetsTheWindowHandleItsEventsWhileItIsRead)
{
    Tree t;
    QStringList names;
    for (int i = 0; i < 9000; ++i)
        names.append(QStringLiteral("f%1.jpg").arg(i));
    t.files(names);

    // Events are handled while the folder is read, and the program's end stops the reading.
    WindowFixture f;
    // The first handling of events sets quit, as if the program were closed during the scan. A
    // call count of exactly 1 shows that the scan stopped there, and the empty list that none of
    // the names read so far were kept.
    f.fakes.events.hook = [&] { f.fakes.events.quit = true; };
    scan(f, t.root, "jpg");
    EXPECT_EQ(f.fakes.events.calls, 1);
    EXPECT_TRUE(f.list().isEmpty());
    EXPECT_EQ(f.window->Livello(), 0);
    EXPECT_TRUE(f.control("cmdCONFERMA")->isEnabled());

    // Otherwise the whole folder is listed in its order.
    WindowFixture g;
    EXPECT_EQ(scan(g, t.root, "jpg").size(), names.size());
    EXPECT_GE(g.fakes.events.calls, names.size() + 2);
}

}  // namespace
}  // namespace gal::test
