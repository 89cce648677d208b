// The progress of a scan and of a build as the window shows it: the two lines and the bar
// between the steps 3 and 4, the window title, and the summary that stays until the next
// command.
#include "tests/scan_fixture.h"
#include "tests/site_fixture.h"

#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

namespace gal::test {
namespace {

// Runs scans and builds through the real window under a fake clock and compares what the window
// shows at chosen moments with expected rows. Callbacks on the progress reports and on the message
// boxes move the clock and take a snapshot with shownBy while the command is still running, and
// the rows are compared after it returns. The later tests also check the place of the panel in the
// window and feed reports straight to the progress model, so that times and counts can be set
// without real work.
const QString ownTitle = QStringLiteral("Galventorium - album di immagini per il web, a cura del gruppo Galventorium");

// What the window shows of the work once it has handled its events.
struct Shown {
    // The expected rows initialise by position, so a change in the order of these fields changes
    // the meaning of every row.
    bool visible = false;
    QString line1;
    QString line2;
    bool bar = false;
    // A visible bar with maximum 0 is Qt's busy indicator: work goes on, but its total is not
    // known.
    int maximum = 0;
    int value = 0;
    QString title;  // what stands before the window's own title

    // QString compares a null string equal to an empty one, so the QString() that shownBy gives
    // for a bare title matches the "" of the rows.
    friend bool operator==(const Shown &, const Shown &) = default;
    // GoogleTest finds this by argument-dependent lookup and prints a readable line when a
    // comparison fails.
    friend void PrintTo(const Shown &s, std::ostream *os)
    {
        *os << (s.visible ? "visible" : "hidden") << " [" << s.line1.toStdString() << "] [" << s.line2.toStdString()
            << "] bar " << (s.bar ? "on " : "off ") << s.value << "/" << s.maximum << " title ["
            << s.title.toStdString() << "]";
    }
};

Shown shownBy(const WindowFixture &f)
{
    // Pending updates and repaints must be handled before the widgets are read, also when a
    // callback calls this in the middle of a command.
    QCoreApplication::processEvents();
    Shown s;
    s.visible = f.control("progressPanel")->isVisible();
    s.line1 = f.control<QLabel>("progressLine1")->text();
    s.line2 = f.control<QLabel>("progressLine2")->text();
    auto *bar = f.control<QProgressBar>("progressBar");
    // Figures of a bar that is not shown tell the user nothing.
    s.bar = bar->isVisible();
    s.maximum = s.bar ? bar->maximum() : 0;
    s.value = s.bar ? bar->value() : 0;
    const QString title = f.window->windowTitle();
    // The 3 is the length of " - ": from "1 file - " and the window's own title, "1 file" remains.
    s.title = title == ownTitle ? QString() : title.chopped(ownTitle.size() + 3);
    EXPECT_TRUE(title == ownTitle || title.endsWith(" - " + ownTitle)) << title.toStdString();
    return s;
}

const Shown nothing{false, "", "", false, 0, 0, ""};

TEST(Progress, OfAScanAtSetPoints)
{
    WindowFixture f;
    Tree t;
    // Six files in four folders (the root, A, A/B and C). The text file is not listed, which
    // leaves five and gives the summary its "1 .txt".
    t.files({"a1.jpg", "a2.gif", "A/b1.jpg", "A/B/c1.jpg", "C/d1.bmp", "C/nota.txt"});
    const QString root = t.root + u'/';
    EXPECT_EQ(shownBy(f), nothing);

    QMap<QString, Shown> seen;
    int listed = 0;
    // Runs before onReport for the same report, so listed does not yet count the current file,
    // hence the + 1: the first file comes at 500 ms, the fifth at 2500.
    f.fakes.progress.beforeReport = [&](const QString &report) {
        if (report == "scanListed")
            f.fakes.progress.clockMs = (listed + 1) * 500;
        else if (report == "scanEnded")
            f.fakes.progress.clockMs = 3200;
    };
    f.fakes.progress.onReport = [&](const QString &report) {
        // The increment stands first in the alternatives so that each listed file is counted
        // exactly once, whether or not a snapshot follows.
        if (report == "scanListed" && (++listed == 1 || listed == 3 || listed == 5))
            seen.insert(QString::number(listed), shownBy(f));
    };
    scan(f, root, "*");
    ASSERT_EQ(f.list().size(), 5);
    seen.insert("end", shownBy(f));

    const struct {
        QString point;
        Shown shown;
    } rows[] = {
        {"1", {true, "Trovati 1 file", root, true, 0, 0, "1 file"}},
        {"3", {true, "Trovati 3 files", root + "A/", true, 0, 0, "3 files"}},
        {"5", {true, "Trovati 5 files", root + "C/", true, 0, 0, "5 files"}},
        {"end",
         {true, "Trovati 5 files in 4 cartelle, 0:03", "non elencati: 1 .txt", false, 0, 0,
          "Trovati 5 files in 4 cartelle, 0:03"}},
    };
    // A point that was never reached yields a default Shown, which is hidden and so fails against
    // its row.
    for (const auto &r : rows)
        EXPECT_EQ(seen.value(r.point), r.shown) << r.point;

    // The summary stays until the next command, whatever that is.
    EXPECT_EQ(shownBy(f), rows[3].shown);
    f.click("Option3_0");
    EXPECT_EQ(shownBy(f), nothing);
}

TEST(Progress, OfABuildAtSetPoints)
{
    for (const bool upper : {false, true}) {
        WindowFixture f;
        QTemporaryDir work;
        for (int i = 1; i <= 12; ++i) {
            const QString file = work.path() + QStringLiteral("/foto/%1.jpg").arg(i, 2, 10, QChar(u'0'));
            writeFile(file, "foto " + QByteArray::number(i));
            f.window->controls().listAppend(file);
        }
        QDir().mkpath(work.path() + "/sito");
        if (upper)
            f.click("Option1");
        f.window->controls().setText(TextBox::txtNUM_FILE, "12");
        // Twelve files at five to a folder fill three folders with 5, 5 and 2, so the sixth file
        // is the first of the second folder.
        f.window->controls().setText(TextBox::txtMAX_N_FILES, "5");
        f.window->controls().setText(TextBox::txtNOME_FILE_HTM, work.path() + "/sito/index.htm");
        f.window->controls().setEnabled(Button::Command1, true);
        // The seventh copy fails: its warning appears while six files are done. The file still
        // counts towards the 12 of the bar, but the summary counts 11.
        f.fakes.fs.fail(FaultyFileSystem::Copy, FaultyFileSystem::Source,
                        work.path() + (upper ? "/foto/07.JPG" : "/foto/07.jpg"), 57);
        f.fakes.messages.answers.enqueue(false);  // no viewer

        QMap<QString, Shown> seen;
        int done = 0;
        // One second passes for each file done, and the build ends at 14 s. At the middle, 6 files
        // in 6 s leave 6 more, so the estimate is 0:06 as well.
        f.fakes.progress.beforeReport = [&](const QString &report) {
            if (report.startsWith("buildFileDone"))
                f.fakes.progress.clockMs = (done + 1) * 1000;
            else if (report == "buildEnded")
                f.fakes.progress.clockMs = 14000;
        };
        f.fakes.progress.onReport = [&](const QString &report) {
            if (report.startsWith("buildStarted"))
                seen.insert("start", shownBy(f));
            else if (report.startsWith("buildFileDone") && (++done == 6 || done == 12))
                seen.insert(done == 6 ? QString("middle") : QString("last file"), shownBy(f));
        };
        // The snapshots are taken while the box is up, before its answer lets the command go on.
        f.fakes.messages.onShown = [&](const FakeMessages::Shown &box) {
            if (box.text.startsWith("Errore nella copia delle immagini"))
                seen.insert("failed copy", shownBy(f));
            if (box.text.startsWith("Visualizzo"))
                seen.insert("question", shownBy(f));
        };
        f.click("Command1");
        // One box for the failed copy and one for the question; another box would mean that the
        // build took a different course.
        ASSERT_EQ(f.fakes.messages.texts().size(), 2) << f.fakes.messages.texts().join("\n").toStdString();

        const QString d2 = upper ? "DIR_0002" : "dir_0002", d3 = upper ? "DIR_0003" : "dir_0003";
        const QString summary = "11 files in 3 cartelle, 1 avviso, 0:14";
        const struct {
            QString point;
            Shown shown;
        } rows[] = {
            {"start", {true, "0 di 12", "0:00", true, 12, 0, "0%"}},
            {"middle", {true, "6 di 12 - " + d2, "0:06, restano 0:06", true, 12, 6, "50%"}},
            {"failed copy", {true, "6 di 12 - " + d2 + ", 1 avviso", "0:06, restano 0:06", true, 12, 6, "50%"}},
            {"last file", {true, "12 di 12 - " + d3 + ", 1 avviso", "0:12", true, 12, 12, "100%"}},
            {"question", {true, summary, "", false, 0, 0, summary}},
        };
        for (const auto &r : rows)
            EXPECT_EQ(seen.value(r.point), r.shown) << r.point << (upper ? " upper" : " lower");
        EXPECT_EQ(shownBy(f), rows[4].shown) << "the summary stays after the build";

        f.click("Command2");
        EXPECT_EQ(shownBy(f), nothing) << "and goes with the next command";
    }
}

TEST(Progress, BandCoversNoControlAndStaysUsableDuringTheBuild)
{
    WindowFixture f;
    QWidget *panel = f.control("progressPanel");
    const QRect band = panel->geometry();
    EXPECT_TRUE(f.window->rect().contains(band));
    for (QWidget *child : f.window->findChildren<QWidget *>()) {
        // Only direct children are compared, since geometry() is relative to the parent and deeper
        // widgets use other coordinates than the band.
        if (child->parentWidget() != f.window.get() || child == panel)
            continue;
        EXPECT_FALSE(child->geometry().intersects(band)) << child->objectName().toStdString();
    }

    QTemporaryDir work;
    writeFile(work.path() + "/a.jpg", "a");
    f.window->controls().listAppend(work.path() + "/a.jpg");
    f.window->controls().setText(TextBox::txtNUM_FILE, "1");
    f.window->controls().setText(TextBox::txtNOME_FILE_HTM, work.path() + "/index.htm");
    f.window->controls().setEnabled(Button::Command1, true);
    // Shows that the hook ran; without it the test would pass even if the checks inside were never
    // reached.
    bool checked = false;
    f.fakes.events.hook = [&] {
        QCoreApplication::processEvents();
        EXPECT_TRUE(panel->isVisible());
        EXPECT_TRUE(panel->isEnabled()) << "the lock of the build leaves the progress alone";
        checked = true;
    };
    f.click("Command1");
    EXPECT_TRUE(checked);
}

TEST(Progress, ClockAndEstimate)
{
    // Parts of a second are dropped, hours appear only when there are some, and a negative time
    // counts as zero. 3723000 ms is 3600 + 120 + 3 seconds, hence 1:02:03.
    const struct {
        qint64 ms;
        QString text;
    } clocks[] = {
        {0, "0:00"}, {999, "0:00"}, {61000, "1:01"}, {3599000, "59:59"}, {3723000, "1:02:03"}, {-5, "0:00"},
    };
    for (const auto &c : clocks)
        EXPECT_EQ(ProgressModel::clockText(c.ms), c.text) << c.ms;

    // The time left shows once the work has run a few seconds and a file is done.
    const struct {
        // The time left is the mean time per file times the files left: 10 of 100 in 3000 ms is
        // 300 ms each, and 90 left make 0:27. At 2999 ms, with no file done or with none left,
        // only the clock shows.
        qint64 ms;
        int done;
        QString line2;
    } estimates[] = {
        {2999, 10, "0:02"},   {3000, 0, "0:03"}, {3000, 10, "0:03, restano 0:27"}, {60000, 99, "1:00, restano 0:01"},
        {60000, 100, "1:00"},
    };
    for (const auto &e : estimates) {
        FakeProgress p;
        p.buildStarted(100);
        for (int i = 0; i < e.done; ++i)
            p.buildFileDone("dir_0001", true);
        // The clock may be set after the reports because the elapsed time is measured when view()
        // is called.
        p.clockMs = e.ms;
        EXPECT_EQ(p.view().line2, e.line2) << e.ms << " " << e.done;
    }

    // The images to make are known once every file is copied.
    FakeProgress p;
    p.buildStarted(2);
    // With one of the two files still to copy, the known number of images may grow, so the line
    // gives those made without a total.
    p.buildPreviews(1, 1);
    p.buildFileDone("dir_0001", true);
    EXPECT_EQ(p.view().line2, "0:00, anteprime 1");
    p.buildFileDone("dir_0001", true);
    p.buildPreviews(1, 2);
    EXPECT_EQ(p.view().line2, "0:00, anteprime 1 di 2");
}

// The lines at the lengths of a large build fit the band, and a summary too long for one
// line goes on over the second.
TEST(Progress, LongFiguresFitTheBand)
{
    WindowFixture f;
    // This is the window's own progress, so reports made here by hand reach its labels with no
    // build running.
    FakeProgress &p = f.fakes.progress;
    p.buildStarted(100000);
    for (int i = 0; i < 12; ++i)
        p.buildWarning();
    // One file stays undone, which keeps the estimate on the line and the total of the previews
    // off it.
    for (int i = 0; i < 99999; ++i)
        p.buildFileDone("dir_0001", true);
    // Changes the folder on the first line without counting it: the summary still says one folder,
    // that of the files done.
    p.buildCopying("dir_9999");
    p.buildPreviews(99998, 99999);
    // One second short of ten hours. The one file left takes about 360 ms at the mean rate and
    // shows as 0:01, not 0:00.
    p.clockMs = 36000000 - 1000;
    Shown during = shownBy(f);
    EXPECT_EQ(during.line1, "99999 di 100000 - dir_9999, 12 avvisi");
    EXPECT_EQ(during.line2, "9:59:59, restano 0:01, anteprime 99998");

    // Ten hours plus 1:02:03 gives the 11:02:03 of the summary.
    p.clockMs = 36000000 + 3723000;
    p.buildEnded();
    p.clockMs += 3600000;  // the time of the summary is the build's
    const Shown summary = shownBy(f);
    // The summary breaks after a comma, and its time moves to the second line; the title keeps the
    // text in one piece.
    EXPECT_EQ(summary.line1, "99999 files in 1 cartella, 12 avvisi,");
    EXPECT_EQ(summary.line2, "11:02:03");
    EXPECT_EQ(summary.title, "99999 files in 1 cartella, 12 avvisi, 11:02:03");
}

}  // namespace
}  // namespace gal::test
