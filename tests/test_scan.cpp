/*
 * Runs the folder scan against small temporary trees and compares the window's list with the paths
 * expected from them. A test fills a Tree, injects faults or hooks into the fakes of a
 * WindowFixture where it needs them, calls scan, then checks entries, messages, pointer and text
 * boxes. An extension typed in the box gives file paths, and an empty one gives folders written as
 * "<path>". Entries pile up in a window from scan to scan, so a case that expects a list of its
 * own takes a new fixture.
 */
#include "tests/scan_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gal::test {
namespace {

// Takes the list by value, so the caller's copy keeps its order. Used where a case checks which
// entries are listed and leaves their order open.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// Keeps the order of the names, so a result of inListingOrder can be passed straight in. The root
// must come without a closing slash, or the paths would hold two.
QStringList below(const QString &root, const QStringList &names)
{
    QStringList out;
    for (const QString &n : names)
        out.append(root + u'/' + n);
    return out;
}

TEST(Scan, TypeIsTheTextAfterTheFirstDot)
{
    Tree t;
    // The type runs from the first dot to the end: "k.b.jpg" has type "b.jpg" and "Foto.2005.jpg"
    // has "2005.jpg", so neither is listed for "jpg". Blanks around the type do not count, which
    // lets "Mare. jpg" and "m.jpg  " match.
    t.files({"a.jpg", "b.JPG", "c.Bmp", "d.tif", "e.gif", "f.wmf", "g.jpeg", "h.tiff", "i.png", "senza_punto",
             "k.b.jpg", "Mare. jpg", "m.jpg  ", "Foto.2005.jpg", "n.Jpé", "o.jpé.jpg"});
    // "*" stands for a fixed set of types: jpeg, tiff and png files are left out, although "jpeg"
    // and "png" find theirs when asked for by name. Three blanks list nothing, unlike a truly
    // empty box, which lists folders.
    const struct {
        QString extension;
        QStringList listed;
    } cases[] = {
        {"*", {"a.jpg", "b.JPG", "c.Bmp", "d.tif", "e.gif", "f.wmf", "Mare. jpg", "m.jpg  "}},
        {"jpg", {"a.jpg", "b.JPG", "Mare. jpg", "m.jpg  "}},
        {" jpg ", {"a.jpg", "b.JPG", "Mare. jpg", "m.jpg  "}},
        {"JPG", {"a.jpg", "b.JPG", "Mare. jpg", "m.jpg  "}},
        {"jpeg", {"g.jpeg"}},
        {"tif", {"d.tif"}},
        {"png", {"i.png"}},
        {"JPÉ", {"n.Jpé"}},
        {"wav", {}},
        {"   ", {}},
    };
    for (const auto &c : cases) {
        WindowFixture f;
        EXPECT_EQ(sorted(scan(f, t.root, c.extension)), sorted(below(t.root, c.listed)))
            << "extension \"" << c.extension << "\"";
    }
}

TEST(Scan, FilesAndFolderEntriesInPreOrder)
{
    Tree t;
    t.files({"r1.jpg", "r2.jpg", "A/a.jpg", "A/A1/a1.jpg", "A/A2/a2.jpg", "B/b.jpg"});
    const QString R = t.root;
    // A folder's own files come before those of its subfolders. Order among siblings is taken from
    // the directory itself, since the file system decides it.
    QStringList files = below(R, inListingOrder(R, {"r1.jpg", "r2.jpg"}));
    QStringList folders;
    for (const QString &top : inListingOrder(R, {"A", "B"})) {
        folders.append("<" + R + "/" + top + ">");
        files.append(R + "/" + top + "/" + top.toLower() + ".jpg");
        if (top == "A")
            for (const QString &sub : inListingOrder(R + "/A", {"A1", "A2"})) {
                folders.append("<" + R + "/A/" + sub + ">");
                files.append(R + "/A/" + sub + "/" + sub.toLower() + ".jpg");
            }
    }
    // With or without the closing slash the entries must be spelled the same, with no double slash
    // after the root.
    for (const QString &input : {R, R + "/"}) {
        WindowFixture f;
        EXPECT_EQ(scan(f, input, "jpg"), files) << input.toStdString();
        WindowFixture g;
        EXPECT_EQ(scan(g, input, ""), folders) << "folder mode " << input.toStdString();
        EXPECT_EQ(g.window->Livello(), 0);
    }
}

TEST(Scan, HiddenNamesOddEntriesAndLinks)
{
    Tree t;
    t.files({"v.jpg", ".h.jpg", ".nascosta/x.jpg", "A/a.jpg"});
    ASSERT_EQ(::mkfifo(t.path("p.jpg").toLocal8Bit().constData(), 0644), 0);
    ASSERT_EQ(::symlink(t.path("v.jpg").toLocal8Bit().constData(), t.path("l.jpg").toLocal8Bit().constData()), 0);
    ASSERT_EQ(::symlink(t.root.toLocal8Bit().constData(), t.path("A/giro").toLocal8Bit().constData()),
              0);  // a loop back to the root
    // If links to folders were followed, A/a.jpg would show a second time as collegamento/a.jpg.
    // The link to a file, l.jpg, is listed, while the pipe and the broken link are not.
    ASSERT_EQ(::symlink(t.path("A").toLocal8Bit().constData(), t.path("collegamento").toLocal8Bit().constData()), 0);
    ASSERT_EQ(::symlink("/non/esiste.jpg", t.path("rotto.jpg").toLocal8Bit().constData()), 0);

    WindowFixture f;
    EXPECT_EQ(sorted(scan(f, t.root, "jpg")), sorted(below(t.root, {"v.jpg", "l.jpg", "A/a.jpg"})));
    WindowFixture g;
    EXPECT_EQ(scan(g, t.root, ""), QStringList{"<" + t.path("A") + ">"});
}

TEST(Scan, FiftyLevelsDownAreReadTheFiftyFirstIsNot)
{
    Tree t;
    t.files({"x.jpg"});
    QStringList files{t.path("x.jpg")};
    QStringList folders;
    QString relative;
    // Goes one level past the last folder expected, so that a scan that descends too far shows up
    // as an extra entry in either mode.
    for (int level = 1; level <= 52; ++level) {
        relative += QStringLiteral("d%1/").arg(level);
        t.files({relative + "x.jpg"});
        if (level <= 50)
            files.append(t.path(relative + "x.jpg"));
        // The folder at level 51 is still listed, because its name is found while level 50 is
        // read; its x.jpg is not. chopped(1) drops the closing slash that relative carries.
        if (level <= 51)
            folders.append("<" + t.path(relative.chopped(1)) + ">");
    }
    WindowFixture f;
    EXPECT_EQ(scan(f, t.root, "jpg"), files);
    EXPECT_EQ(f.window->Livello(), 0);
    WindowFixture g;
    EXPECT_EQ(scan(g, t.root, ""), folders);
    EXPECT_EQ(g.window->Livello(), 0);
}

// The scan goes on past a folder it cannot read, and tells of it once at its end.
TEST(Scan, UnreadableSubfolderIsPassedOverAndToldOnce)
{
    Tree t;
    t.files({"r.jpg", "A/a.jpg", "A/A1/a1.jpg", "B/b.jpg"});
    // With A closed, its files and A1 are lost. A itself stays in the folder list, since its name
    // comes from reading the root.
    const struct {
        QString extension;
        QStringList listed;
    } cases[] = {
        {"jpg", {"r.jpg", "B/b.jpg"}},
        {"", {"A", "B"}},
    };
    for (const auto &c : cases) {
        WindowFixture f;
        f.fakes.fs.fail(FaultyFileSystem::Enumerate, t.path("A/"), err::PermissionDenied);
        // Starts as true so that the check below also fails when no box is shown. The hook samples
        // the pointer while the box is up, as its state after the scan would not tell.
        bool busyAtMessage = true;
        f.fakes.messages.onShown = [&](const FakeMessages::Shown &s) {
            if (s.kind == FakeMessages::Ok)
                busyAtMessage = f.fakes.cursor.busy;
        };
        QStringList expected;
        for (const QString &name : c.listed)
            expected.append(c.extension.isEmpty() ? "<" + t.path(name) + ">" : t.path(name));
        EXPECT_EQ(sorted(scan(f, t.root, c.extension)), sorted(expected)) << c.extension;
        EXPECT_EQ(
            seen(f.fakes.messages),
            (QStringList{"beep", "beep",
                         "ok: Impossibile leggere la cartella " + t.path("A/") + "\r\rERR= 70 - Permesso negato"}))
            << "the closing beep, then the folder that is missing";
        EXPECT_FALSE(busyAtMessage);
        EXPECT_EQ(f.text("txtNUM_FILE"), QString::number(expected.size()));
    }

    // Many closed folders: one box, the first ten named.
    Tree wide;
    QStringList folders;
    for (int i = 1; i <= 12; ++i) {
        // Two digits with a leading zero give d01 to d12, so order by number and order by name
        // agree for the ten folders the text names.
        const QString name = QStringLiteral("d%1").arg(i, 2, 10, QChar(u'0'));
        wide.files({name + "/x.jpg"});
        folders.append(name);
    }
    WindowFixture f;
    for (const QString &name : folders)
        f.fakes.fs.fail(FaultyFileSystem::Enumerate, wide.path(name + "/"), err::PermissionDenied);
    EXPECT_TRUE(scan(f, wide.root, "jpg").isEmpty());
    QString text = "Impossibile leggere 12 cartelle, i loro files non sono in elenco:\r";
    for (const QString &name : folders.mid(0, 10))
        text += "\r" + wide.path(name + "/") + "  ERR= 70 - Permesso negato";
    text += "\r... e altre 2";
    EXPECT_EQ(f.fakes.messages.texts(), QStringList{text});
}

TEST(Scan, UnreadableStartingFolderIsReported)
{
    Tree t;
    t.files({"a.jpg"});
    const struct {
        const char *why;
        QString folder;
        bool inject;
        QString error;
    } cases[] = {
        {"no permission", t.root, true, "ERR= 70 - Permesso negato"},
        {"missing folder", t.path("manca"), false, "ERR= 76 - Percorso non trovato"},
    };
    for (const auto &c : cases) {
        WindowFixture f;
        if (c.inject)
            f.fakes.fs.fail(FaultyFileSystem::Enumerate, t.root + "/", err::PermissionDenied);
        // An entry, a count and a value per row are set beforehand: a scan that cannot read its
        // starting folder must leave all three as they were.
        f.window->controls().listAppend("/gia/in/elenco.jpg");
        f.window->controls().setText(TextBox::txtNUM_FILE, "1");
        f.window->controls().setText(TextBox::txtMAX_PER_RIGA, "7");
        bool busyAtMessage = true;
        f.fakes.messages.onShown = [&](const FakeMessages::Shown &s) {
            if (s.kind == FakeMessages::Ok)
                busyAtMessage = f.fakes.cursor.busy;
        };
        EXPECT_EQ(scan(f, c.folder, "jpg"), QStringList{"/gia/in/elenco.jpg"}) << c.why;
        EXPECT_FALSE(busyAtMessage) << "the message is answered with the normal pointer";
        EXPECT_EQ(seen(f.fakes.messages),
                  (QStringList{"beep", "ok: Impossibile leggere la cartella " + c.folder + "/\r\r" + c.error}))
            << c.why;
        EXPECT_TRUE(f.control("cmdCONFERMA")->isEnabled()) << c.why;
        EXPECT_FALSE(f.control("Command1")->isEnabled()) << c.why;
        // The pointer turns busy once and back once. Together with busyAtMessage this places the
        // return to normal before the message.
        EXPECT_EQ(f.fakes.cursor.changes, (QList<bool>{true, false})) << c.why;
        EXPECT_EQ(f.text("txtNUM_FILE"), "1") << c.why;
        EXPECT_EQ(f.text("txtMAX_PER_RIGA"), "7") << c.why;
        EXPECT_EQ(f.window->Livello(), 0);
    }
}

TEST(Scan, InputBoxForms)
{
    Tree t;
    t.files({"x.jpg"});
    // A star typed straight after the folder's name, without a slash, still means that folder and
    // is not a pattern for names beginning with it.
    for (const QString &input : {t.root + "/*.*", t.root + "/*", t.root + "*", "  " + t.root + "/  ", t.root}) {
        WindowFixture f;
        EXPECT_EQ(scan(f, input, "jpg"), QStringList{t.path("x.jpg")}) << input.toStdString();
    }
    for (const QString &input : {QString(), QStringLiteral("   ")}) {
        WindowFixture f;
        writeFile(f.home.path() + "/h.jpg");
        EXPECT_EQ(scan(f, input, "jpg"), QStringList{f.home.path() + "/h.jpg"}) << "an empty box scans the home folder";
    }
    // "*" leaves nothing of the folder: the root is scanned (here refused at once, so
    // that the test reads nothing of the real root).
    WindowFixture f;
    f.fakes.fs.fail(FaultyFileSystem::Enumerate, "/", err::PermissionDenied);
    scan(f, "*", "jpg");
    // The log holds a single call: after the refusal nothing else is tried on the file system.
    EXPECT_EQ(f.fakes.fs.log, QStringList{"enumerate /"});
    EXPECT_EQ(f.fakes.messages.texts(), QStringList{"Impossibile leggere la cartella /\r\rERR= 70 - Permesso negato"});
}

TEST(Scan, TwoScansInARowListBoth)
{
    Tree t;
    t.files({"a.jpg", "b.gif"});
    // One window for both scans on purpose. The second adds to the first without dropping
    // duplicates: a.jpg is listed twice, and 1 + 2 entries give the count of 3.
    WindowFixture f;
    scan(f, t.root, "jpg");
    const QStringList both = scan(f, t.root, "*");
    EXPECT_EQ(both, QStringList{t.path("a.jpg")} + below(t.root, inListingOrder(t.root, {"a.jpg", "b.gif"})));
    EXPECT_EQ(f.text("txtNUM_FILE"), "3");
    EXPECT_EQ(f.fakes.messages.beeps(), 2);
    EXPECT_EQ(f.window->Livello(), 0);
}

TEST(Scan, ExtensionBoxIsReadAgainDuringTheScan)
{
    Tree t;
    t.files({"r.jpg", "A/a.jpg", "B/b.jpg"});
    WindowFixture f;
    // The user empties the box right after the first entry shows: the rest of the scan
    // lists folders.
    f.fakes.events.hook = [&] { f.window->controls().setText(TextBox::txtESTENSIONE, ""); };
    // r.jpg is listed while the box still says "jpg". By the time A and B are reached it is empty,
    // so they appear as folder entries and their files do not.
    QStringList expected{t.path("r.jpg")};
    for (const QString &sub : inListingOrder(t.root, {"A", "B"}))
        expected.append("<" + t.path(sub) + ">");
    EXPECT_EQ(scan(f, t.root, "jpg"), expected);
}

}  // namespace
}  // namespace gal::test
