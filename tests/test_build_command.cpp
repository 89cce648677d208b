// The build button: its checks before anything is written, the names it derives, the
// window while it runs, the offer to view, the resource copies and the page's recovery.
#include "generation/album_naming.h"
#include "generation/build_command.h"
#include "tests/site_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace gal::test {
namespace {

// Every file below a folder with its bytes.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    // The keys drop the folder's own path, so two snapshots of one folder compare by relative
    // name: with folder "/t/x", the file "/t/x/foto/a.jpg" gets the key "/foto/a.jpg". Folders get
    // no key of their own.
    QMap<QString, QByteArray> files;
    // Without QDir::Hidden the iterator would pass over dot files, and a hidden file written by a
    // refused build would go unnoticed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path.mid(folder.size()), readFile(path));
    }
    return files;
}

// Four texts that give no count above zero, from an empty box to a word and a padded decimal, must
// end in the same refusal. The whole state is compared, since a check made too late could leave
// names set or files behind.
TEST(BuildCommand, NothingToBuildChangesNothing)
{
    for (const QString &count : QStringList{"", "0", "nessuno", " 0.0"}) {
        SiteFixture s;
        s.addFile("foto/a.jpg");
        s.setBox(TextBox::txtNUM_FILE, count);
        // Taken after the fixture's file is in place and before the click, so a difference at the
        // end can come only from the build attempt.
        const auto before = snapshot(s.root());
        // The output box names a usable page, so the names that stay empty below show that the
        // count is checked before the box is split into folder and page.
        s.setBox(TextBox::txtNOME_FILE_HTM, s.root() + "/index.htm");
        // The button is enabled by hand, as no scan has run here that could have done it.
        s.f.window->controls().setEnabled(Button::Command1, true);
        s.f.click("Command1");
        // Comparing the complete list also proves that no offer to view a page follows the
        // refusal.
        EXPECT_EQ(s.f.fakes.messages.texts(), QStringList{"Nessun files da elaborare !!!"}) << count;
        EXPECT_EQ(s.f.fakes.messages.beeps(), 1);
        EXPECT_TRUE(s.f.state.Path_Output.isEmpty());
        EXPECT_TRUE(s.f.state.Nome_Pagina.isEmpty());
        EXPECT_FALSE(s.f.window->controls().isEnabled(Button::Command5));
        EXPECT_EQ(snapshot(s.root()), before);
    }
}

// The rule under test: outer blanks are dropped, the text is split after its last slash, the
// chosen case applies to the name but not to the folder, and the page is the name up to its first
// dot plus the extension. So "  /Album/Foto.Estate.HTML " in lower case gives the folder
// "/Album/", the output name "foto.estate.html" and the page "foto.htm".
TEST(BuildCommand, OutputNameRule)
{
    // The folder column is relative to the fixture's root, which the loop puts in front. An empty
    // one means that the box named no folder. The rows ending in a slash or starting with a dot
    // pin the empty stem, where the page is the bare extension.
    const struct {
        bool upper;
        QString box;
        QString folder;
        QString output;
        QString page;
    } cases[] = {
        {false, "  /Album/Foto.Estate.HTML ", "/Album/", "foto.estate.html", "foto.htm"},
        {true, "  /Album/Foto.Estate.HTML ", "/Album/", "FOTO.ESTATE.HTML", "FOTO.HTM"},
        {false, "/Album/Index.Html", "/Album/", "index.html", "index.htm"},
        {false, "/Album/indice", "/Album/", "indice", "indice.htm"},
        {true, "/Album/album", "/Album/", "ALBUM", "ALBUM.HTM"},
        {false, "/Album/.htm", "/Album/", ".htm", ".htm"},
        {false, "/Album/", "/Album/", "", ".htm"},
        {true, "/Album/", "/Album/", "", ".HTM"},
        {false, "a.b.htm", "", "a.b.htm", "a.htm"},
        {true, "a.b.htm", "", "A.B.HTM", "A.HTM"},
    };
    for (const auto &c : cases) {
        SiteFixture s;
        if (c.upper)
            s.upperCase();
        s.addFile("foto/a.jpg");
        s.addFile("foto/b.jpg");
        s.addFile("foto/c.jpg");
        QDir().mkpath(s.root() + "/Album");
        QDir::setCurrent(s.root());  // an output name without a folder builds here
        QString box = c.box;
        // The root is inserted inside the text, so leading blanks stay in front of it and the
        // trimming is still exercised. A box without a slash goes in unchanged.
        s.build(box.contains(u'/') ? box.replace("/Album/", s.root() + "/Album/") : box);
        // An empty folder must stay empty in the state; it is not replaced by the current
        // directory's path, although the page is written there.
        const QString folder = c.folder.isEmpty() ? QString() : s.root() + c.folder;
        EXPECT_EQ(s.f.state.Path_Output, folder) << c.box;
        EXPECT_EQ(s.f.state.Nome_Output, c.output) << c.box;
        EXPECT_EQ(s.f.state.Nome_Pagina, c.page) << c.box;
        // Three files fit on one page, so the list holds 3 entries and the page runs from entry 1
        // to entry 3.
        EXPECT_EQ(s.f.state.N_Elenco, 3);
        EXPECT_EQ(s.f.state.Inizio_Pagina, 1);
        EXPECT_EQ(s.f.state.Fine_Pagina, 3);
        EXPECT_TRUE(QFileInfo(s.root() + (c.folder.isEmpty() ? QStringLiteral("/") : c.folder) + c.page).isFile())
            << c.box;
        EXPECT_EQ(s.f.fakes.messages.texts().last(), "Visualizzo la pagina creata " + folder + c.page + " (S/N) ");
        // The build leaves the process in the output folder. currentPath() has no slash at its
        // end, so one is added before comparing.
        EXPECT_EQ(QDir::currentPath() + u'/', s.root() + (c.folder.isEmpty() ? QStringLiteral("/") : c.folder));
    }
}

TEST(BuildCommand, OutputNameKeepsTheFolderAsTyped)
{
    // Here the function is called directly, without a window. The capital A in "Album" survives
    // the lower case, while "Index.Html" does not.
    const OutputName lower = outputName(" /home/u/Album/Index.Html ", false);
    EXPECT_EQ(lower.Path_Output, "/home/u/Album/");
    EXPECT_EQ(lower.Nome_Output, "index.html");
    EXPECT_EQ(lower.Nome_Pagina, "index.htm");
    // Without a slash the folder is empty, and a name without a dot still gets the extension, in
    // the chosen case as well.
    const OutputName upper = outputName("index", true);
    EXPECT_EQ(upper.Path_Output, "");
    EXPECT_EQ(upper.Nome_Pagina, "INDEX.HTM");
}

TEST(BuildCommand, UnusableOutputFolderIsRefusedBeforeAnythingIsWritten)
{
    // Two causes lead to the same refusal: a folder that does not exist, and one that exists but
    // cannot be entered. They differ only in the error number and text at the end of the message.
    for (const bool injected : {false, true}) {
        SiteFixture s;
        s.addFile("foto/a.jpg");
        QString folder = s.root() + "/manca/";
        if (injected) {
            folder = s.root() + "/chiusa/";
            QDir().mkpath(folder);
            // The folder is real, so only the injected failure on changing into it can stop the
            // build. This shows that the check tries to enter the folder and does not merely look
            // whether it exists.
            s.f.fakes.fs.fail(FaultyFileSystem::SetCurrent, folder, err::PermissionDenied);
        }
        // The snapshot must come after mkpath and the fixture's file, or the test's own
        // preparation would count as a change.
        const auto before = snapshot(s.root());
        s.build(folder + "index.htm");
        const QString number = injected ? QString(" 70 - Permesso negato") : QString(" 76 - Percorso non trovato");
        EXPECT_EQ(
            s.f.fakes.messages.texts(),
            QStringList{"La cartella di output " + folder + " non esiste o non e' accessibile !!!\r\r ERR=" + number});
        // The beep comes before the message, so it is the first thing recorded.
        EXPECT_EQ(s.f.fakes.messages.shown.first().kind, FakeMessages::Beep);
        // The box held a full path, yet the state keeps no folder from it: a refused output leaves
        // nothing for later steps to use.
        EXPECT_TRUE(s.f.state.Path_Output.isEmpty());
        EXPECT_EQ(snapshot(s.root()), before);
        EXPECT_FALSE(s.f.window->controls().isEnabled(Button::Command5));
    }
}

TEST(BuildCommand, FilesPerFolderOutsideTheNumberingIsRefused)
{
    // Around the last position (999) and the last folder (9999); a folder is full at the
    // first whole number of files not below the box's value.
    const QString last = QString::number(naming::maxPosition);
    const int folders = naming::maxFolder;
    // The fractional rows follow from the rounding up. With 2.5 a folder takes 3 files, so 3 *
    // 10000 entries need folder 10000, one too many. With 1.5 it takes 2, so 2 * 9999 entries end
    // exactly in the last folder and pass. 999.5 would need a position 1000 and is refused even
    // for one entry.
    const struct {
        QString max;
        int entries;
        bool refused;
    } cases[] = {
        {"0", 1, true},
        {"0.5", 1, true},
        {"nove", 1, true},
        {"-3", 1, true},
        {QString::number(naming::maxPosition + 1), 1, true},
        {last + ".5", 1, true},
        {"1", folders + 1, true},
        {"2.5", 3 * (folders + 1), true},
        {"1", folders, false},
        {last, 1, false},
        {"1.5", 2 * folders, false},
    };
    for (const auto &c : cases) {
        SiteFixture s;
        // Blank entries take no place, so a long list builds quickly when it is let through.
        QStringList entries(c.entries, QStringLiteral("  "));
        s.f.window->controls().listReplace(entries);
        s.setBox(TextBox::txtMAX_N_FILES, c.max);
        const QString out = s.root() + "/out/";
        QDir().mkpath(out);
        s.build(out + "index.htm");
        const QStringList texts = s.f.fakes.messages.texts();
        // Both branches below read the first or last message, which an empty list does not have,
        // so the test stops here if nothing was said.
        ASSERT_FALSE(texts.isEmpty());
        if (c.refused) {
            // A single message means the refusal alone; a build that went on would have added its
            // offer to view the page.
            EXPECT_EQ(texts.size(), 1) << c.max << " " << c.entries;
            EXPECT_FALSE(QFileInfo::exists(out + "index.htm")) << c.max << " " << c.entries;
            EXPECT_EQ(s.f.fakes.messages.shown.first().kind, FakeMessages::Beep);
        } else {
            EXPECT_TRUE(texts.last().startsWith("Visualizzo")) << c.max << " " << c.entries;
            EXPECT_TRUE(QFileInfo::exists(out + "index.htm"));
        }
    }
    // The loop tells refusals from builds without looking at the refusal's words. This last run
    // pins the wording, with a real file in the list.
    SiteFixture s;
    s.addFile("foto/a.jpg");
    s.setBox(TextBox::txtMAX_N_FILES, "0");
    s.build(s.root() + "/index.htm");
    EXPECT_EQ(s.f.fakes.messages.texts(),
              QStringList{"Il numero massimo di files per cartella deve essere compreso tra 1 e 999 !!!"});
}

TEST(BuildCommand, WindowIsLockedWhileTheBuildRuns)
{
    SiteFixture s;
    for (int i = 1; i <= 3; ++i)
        s.addFile(QStringLiteral("foto/f%1.jpg").arg(i));
    // A blank entry is in the list but does not count towards the lower bound on event checks
    // below, which therefore starts from 3 and not 4.
    s.addEntry("   ");
    const QStringList locked = {"Command1", "Command2",       "Command3",         "Command5",     "Command6",
                                "Command7", "cmdCONFERMA",    "cmdIns_File",      "cmdCANC_FILE", "Option1",
                                "Option2",  "txtMAX_N_FILES", "txtNOME_FILE_HTM", "List1"};
    int checks = 0;
    // The hook runs inside the build each time it looks at the events, which is the only moment
    // when the locked state can be observed. By the time build() returns, the controls are enabled
    // again.
    s.f.fakes.events.hook = [&] {
        ++checks;
        for (const QString &name : locked)
            EXPECT_FALSE(s.f.control(name)->isEnabled()) << name.toStdString();
        // This button is the exception and must stay usable during the build.
        EXPECT_TRUE(s.f.control("cmdFINE")->isEnabled());
        // The page writer shows the busy pointer; the resource copy comes after it.
        if (s.f.fakes.progress.phase() == ProgressModel::Phase::Build) {
            EXPECT_TRUE(s.f.fakes.cursor.busy);
        }
        // A click on the build button meanwhile starts nothing.
        s.f.window->Command1_Click();
    };
    s.build(s.root() + "/index.htm");
    // At least once per entry that is not blank and once per resource copy; a build that
    // waits for its images on a slow machine looks at the events more often.
    EXPECT_GE(checks, 3 + 14);
    // One change to busy and one back. A second build started by the click in the hook would have
    // added changes of its own here and a further message below.
    EXPECT_EQ(s.f.fakes.cursor.changes, (QList<bool>{true, false}));
    EXPECT_EQ(s.f.fakes.messages.texts().size(), 1);
    EXPECT_TRUE(s.f.control("Command1")->isEnabled());
    EXPECT_TRUE(s.f.control("Command5")->isEnabled());
    EXPECT_TRUE(s.f.control("List1")->isEnabled());
}

TEST(BuildCommand, OfferToViewThePage)
{
    // The last two columns are the expected numbers of calls. The desktop is asked first and the
    // command is tried only if that fails, so the second row expects one of each; after No neither
    // is called.
    const struct {
        bool yes;
        bool desktopWorks;
        int desktop;
        int command;
    } cases[] = {
        {true, true, 1, 0},
        {true, false, 1, 1},
        {false, true, 0, 0},
    };
    for (const auto &c : cases) {
        SiteFixture s;
        s.addFile("foto/a.jpg");
        s.f.fakes.viewer.desktopWorks = c.desktopWorks;
        s.f.fakes.viewer.commandWorks = false;  // a failure of the fallback is passed over
        // The answer has to be queued before the build, because the question is asked while
        // build() is still running.
        s.f.fakes.messages.answers << c.yes;
        const QString page = s.root() + "/index.htm";
        s.build(page);
        // QStringList(n, page) is a list of n copies of the page, so a count of 0 compares with an
        // empty list and a count of 1 also checks the path.
        EXPECT_EQ(s.f.fakes.viewer.desktopOpened, QStringList(c.desktop, page));
        EXPECT_EQ(s.f.fakes.viewer.commandOpened, QStringList(c.command, page));
        // The button depends on the page having been made, not on the answer or on whether a
        // viewer opened.
        EXPECT_TRUE(s.f.window->controls().isEnabled(Button::Command5));
    }
}

TEST(BuildCommand, ResourceCopiesInTheChosenCase)
{
    for (const bool upper : {false, true}) {
        SiteFixture s;
        if (upper)
            s.upperCase();
        s.addFile("foto/a.jpg");
        QFile::remove(s.program() + "/htm-1a.jpg");  // a missing one is passed over
        const QString out = s.root() + "/out/";
        QDir().mkpath(out);
        s.build(out + "index.htm");
        // The only message is the offer to view, so the file removed above caused no error box.
        EXPECT_EQ(s.f.fakes.messages.texts().size(), 1);
        const QStringList names = {"INTESTAZ.HTM", "INTEST_2.HTM", "PIEDE.HTM",    "PIEDE_2.HTM",  "diaposit.jpg",
                                   "film-1a.jpg",  "foto-1a.jpg",  "music-1a.jpg", "sfondo1g.jpg", "sfondo1p.jpg",
                                   "pulsante.jpg", "sfondo_1.gif", "sfondo_2.gif"};
        for (const QString &name : names) {
            // The case applies to the whole name with its extension, whatever the source looks
            // like: "sfondo_1.gif" becomes "SFONDO_1.GIF", and "PIEDE.HTM" becomes "piede.htm".
            const QString copy = out + (upper ? name.toUpper() : name.toLower());
            EXPECT_EQ(readFile(copy), readFile(s.program() + u'/' + name)) << copy.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(out + (upper ? "HTM-1A.JPG" : "htm-1a.jpg")));
    }
}

// Source and destination of the resource copies are the same folder here, so a copy could land on
// the very file it reads. The bytes are compared to show that no resource is emptied or lost.
TEST(BuildCommand, DefaultOutputInTheProgramFolderLeavesTheResourcesWhole)
{
    for (const bool upper : {false, true}) {
        SiteFixture s;
        if (upper)
            s.upperCase();
        s.addFile("foto/a.jpg");
        const auto before = snapshot(s.program());
        s.setBox(TextBox::txtNUM_FILE, "1");
        s.f.window->controls().setEnabled(Button::Command1, true);
        s.f.click("Command1");  // the output box still holds the default, the program folder's index.htm
        EXPECT_TRUE(QFileInfo::exists(s.program() + (upper ? "/INDEX.HTM" : "/index.htm")));
        const auto after = snapshot(s.program());
        // Only the files that were there before are compared, since the page and its album are
        // expected to be new. value() gives an empty array for a missing key, so a resource with
        // content that vanished fails as well.
        for (auto it = before.begin(); it != before.end(); ++it)
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
        EXPECT_EQ(s.f.fakes.messages.texts().size(), 1);
    }
}

// The page cannot be created: the retries into the program's folder below the home
// folder (~/Galventorium), never the home folder itself, and the end of them.
TEST(BuildCommand, PageRecovery)
{
    // The setup receives the output folder because the injected failures are tied to full paths,
    // which are known only once the fixture exists.
    struct Case {
        const char *name;
        std::function<void(SiteFixture &, const QString &out)> setup;
        QStringList messages;  // with {page}, {home} and {out} filled in
        const char *writtenAt;  // below the home folder, or nullptr for no page
    };
    const QString cd = "Errore in registrazione Elenco (forse e' un CD-ROM) {out}index.htm\r\rTento di registrare sul "
                       "disco C: \r\r ERR=";
    // {home} and {out} stand side by side because the first retry repeats the whole absolute
    // output path below the program's home folder: home "/h/Galventorium" and out "/t/out/" give
    // "/h/Galventorium/t/out/index.htm".
    const QString same = "Errore in registrazione Elenco (non esiste stessa cartella) {home}{out}index.htm\r\rTento di "
                         "registrare sul disco con il nome C:\\index.htm \r\r ERR=";
    const Case cases[] = {
        {"read-only medium, same folder below home",
         [](SiteFixture &s, const QString &out) {
             s.f.fakes.fs.fail(FaultyFileSystem::Create, out + "index.htm", err::PathFileAccess, 1);
             // The mirrored folder has to exist for the first retry to succeed. The next case
             // leaves it out, so there the retry fails by itself with 76 and the page goes to
             // index.htm directly below the program's home folder.
             QDir().mkpath(s.f.home.path() + "/Galventorium" + out);
         },
         {cd + " 75 - Errore di accesso al percorso/file"},
         "{out}index.htm"},
        {"missing folder, then home's index.htm",
         [](SiteFixture &s, const QString &out) {
             s.f.fakes.fs.fail(FaultyFileSystem::Create, out + "index.htm", err::PathNotFound, 1);
         },
         {cd + " 76 - Percorso non trovato", same + " 76 - Percorso non trovato"},
         "/index.htm"},
        {"another failure: no page",
         [](SiteFixture &s, const QString &out) {
             // A full disk is not one of the errors that lead to a retry, so a single message ends
             // the attempt.
             s.f.fakes.fs.fail(FaultyFileSystem::Create, out + "index.htm", err::DiskFull, 1);
         },
         {"Errore in registrazione Elenco {out}index.htm\r\r ERR= 61 - Disco pieno"},
         nullptr},
        {"every attempt fails: the recovery gives up",
         [](SiteFixture &s, const QString &out) {
             const QString home = s.f.home.path() + "/Galventorium";
             // The three paths are listed in the order in which they are tried. After the third
             // there is nowhere left to go, and its message no longer announces another attempt.
             for (const QString &page : {out + "index.htm", home + out + "index.htm", home + "/index.htm"})
                 s.f.fakes.fs.fail(FaultyFileSystem::Create, page, err::PathFileAccess);
         },
         {cd + " 75 - Errore di accesso al percorso/file", same + " 75 - Errore di accesso al percorso/file",
          "Errore in registrazione Elenco {home}/index.htm\r\r ERR= 75 - Errore di accesso al percorso/file"},
         nullptr},
    };
    for (const Case &c : cases) {
        SiteFixture s;
        s.addFile("foto/a.jpg");
        const QString out = s.root() + "/out/";
        QDir().mkpath(out);
        c.setup(s, out);
        s.build(out + "index.htm");
        const QString home = s.f.home.path() + "/Galventorium";
        QStringList expected;
        // The message is taken by value because replace() changes the string in place, and the
        // table is constant.
        for (QString m : c.messages)
            expected.append(m.replace("{home}", home).replace("{out}", out));
        const QString page =
            c.writtenAt ? home + QString::fromLatin1(c.writtenAt).replace("{out}", out) : out + "index.htm";
        // Without a page there is nothing to offer.
        if (c.writtenAt)
            expected.append("Visualizzo la pagina creata " + page + " (S/N) ");
        EXPECT_EQ(s.f.fakes.messages.texts(), expected) << c.name;
        // One beep for each recovery message and one more, with or without a page: three messages
        // make four beeps.
        EXPECT_EQ(s.f.fakes.messages.beeps(), int(c.messages.size()) + 1) << c.name;
        EXPECT_EQ(s.f.window->controls().isEnabled(Button::Command5), c.writtenAt != nullptr) << c.name;
        // Each box of the recovery is a warning of the build's summary.
        EXPECT_TRUE(s.f.fakes.progress.view().line1.contains(QString::number(c.messages.size())
                                                             + (c.messages.size() == 1 ? " avviso," : " avvisi,")))
            << c.name << " " << s.f.fakes.progress.view().line1.toStdString();
        // The filter looks at the names directly in the home folder, where a page written one
        // level too high would show up.
        EXPECT_EQ(
            QDir(s.f.home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).filter("index"),
            QStringList())
            << c.name << ": nothing beside the home folder's own files";
        if (c.writtenAt) {
            // The album folders, the resource copies and the viewer follow the page.
            const QString folder = QFileInfo(page).path() + u'/';
            EXPECT_EQ(fileLines(page).first(), "<HTML>") << c.name;
            // The state must have moved along with the page, because the steps after it take their
            // folder from there and not from the output box.
            EXPECT_EQ(s.f.state.Path_Output + s.f.state.Nome_Pagina, page);
            EXPECT_TRUE(QFileInfo::exists(folder + "dir_0001/img_001.jpg")) << c.name;
            EXPECT_TRUE(QFileInfo::exists(folder + "pulsante.jpg")) << c.name;
            EXPECT_FALSE(QFileInfo::exists(out + "dir_0001")) << c.name;
        } else {
            EXPECT_FALSE(QFileInfo::exists(out + "index.htm")) << c.name;
            EXPECT_FALSE(QFileInfo::exists(home + "/index.htm")) << c.name;
            EXPECT_TRUE(QFileInfo::exists(out + "dir_0001/img_001.jpg")) << "the album folders are made all the same";
        }
    }
}

// The fallback page may belong to an earlier build, so the recovery puts the same question as for
// a page at the chosen place.
TEST(BuildCommand, RecoveryAsksBeforeReplacingAPageBelowHome)
{
    for (const bool yes : {true, false}) {
        SiteFixture s;
        s.addFile("foto/a.jpg");
        const QString out = s.root() + "/out/";
        QDir().mkpath(out);
        const QString fallback = s.f.home.path() + "/Galventorium/index.htm";
        writeFile(fallback, "pagina di casa");
        // Only the first attempt needs an injected failure. No mirrored folder is made below home,
        // so the second fails too and the third reaches the existing page.
        s.f.fakes.fs.fail(FaultyFileSystem::Create, out + "index.htm", err::PathNotFound, 1);
        // The first answer goes to the question about replacing, the second to the offer to view.
        // After No the offer is never made and the second answer stays unused.
        s.f.fakes.messages.answers << yes << false;
        s.build(out + "index.htm");
        const QStringList texts = s.f.fakes.messages.texts();
        // After No the page below home is left as it was, and it is not offered.
        ASSERT_EQ(texts.size(), yes ? 4 : 3);
        EXPECT_EQ(texts[2], "Elenco  " + fallback + "  gia' esistente, continuo (S/N)");
        EXPECT_EQ(s.f.window->controls().isEnabled(Button::Command5), yes);
        if (yes) {
            EXPECT_EQ(fileLines(fallback).first(), "<HTML>");
        } else {
            EXPECT_EQ(readFile(fallback), "pagina di casa");
            // A refusal stops the album in both places. This differs from a page that could not be
            // created at all, where the album folders are still made in the output folder.
            EXPECT_FALSE(QFileInfo::exists(s.f.home.path() + "/Galventorium/dir_0001"));
            EXPECT_FALSE(QFileInfo::exists(out + "dir_0001"));
        }
    }
}

// Where the program folder can be written (a build tree) the output box starts there; where
// it cannot (an installed program) below the pictures folder, which the first build makes
// and fills without a box.
TEST(BuildCommand, StartValueOfTheOutputBox)
{
    // The start value must be the same whether or not the pictures folder exists, since the build
    // makes the missing levels itself.
    for (const bool picturesThere : {false, true}) {
        SiteFixture s;
        EXPECT_EQ(s.f.text("txtNOME_FILE_HTM"), s.program() + "/index.htm") << "a folder this user can write";

        s.f.fakes.fs.readOnly << s.program();
        const QString pictures = s.f.home.path() + "/Immagini";
        if (picturesThere)
            QDir().mkpath(pictures);
        // The start value is set when the window is made, so a new window is needed after the
        // program folder has become read-only.
        s.f.window = std::make_unique<frmALBUM>(s.f.state, s.f.platform);
        s.f.window->show();
        const QString page = pictures + "/Galventorium/index.htm";
        ASSERT_EQ(s.f.text("txtNOME_FILE_HTM"), page);
        EXPECT_FALSE(QFileInfo::exists(pictures + "/Galventorium")) << "made when the build starts, not before";

        // The file is added only now because the list belongs to the window, and the earlier
        // window is gone.
        s.addFile("foto/a.jpg");
        s.setBox(TextBox::txtNUM_FILE, "1");
        s.f.window->controls().setEnabled(Button::Command1, true);
        s.f.click("Command1");
        // The offer is the only message, so the missing folders were created without a question or
        // an error.
        EXPECT_EQ(s.f.fakes.messages.texts(), QStringList{"Visualizzo la pagina creata " + page + " (S/N) "});
        EXPECT_EQ(fileLines(page).first(), "<HTML>");
        EXPECT_TRUE(QFileInfo::exists(pictures + "/Galventorium/dir_0001/img_001.jpg"));
        EXPECT_TRUE(QFileInfo::exists(pictures + "/Galventorium/pulsante.jpg"));
        EXPECT_TRUE(s.f.fakes.progress.view().line1.contains("0 avvisi"))
            << s.f.fakes.progress.view().line1.toStdString();
    }
}

// No to the question about the page already there, at the default output in the program
// folder: the resource copy reports nothing of the program folder, and the kept page is
// offered.
TEST(BuildCommand, NoKeepsTheDefaultPageAndOffersIt)
{
    SiteFixture s;
    const QString page = s.program() + "/index.htm";
    ASSERT_EQ(s.f.text("txtNOME_FILE_HTM"), page);
    writeFile(page, "la pagina di ieri");
    // As in an installed program's folder, where no copy can be made.
    for (const QString &name : naming::pageResources())
        for (const QString &copy : {name.toLower(), name.toUpper()})
            s.f.fakes.fs.fail(FaultyFileSystem::Copy, FaultyFileSystem::Destination, s.program() + "/" + copy,
                              err::PathFileAccess);
    s.addFile("foto/a.jpg");
    // No to replacing the page, then Yes to viewing it; the order must match that of the
    // questions.
    s.f.fakes.messages.answers << false << true;
    s.build(page);
    // The full list is compared, so a report of the copies that were made to fail above would
    // break it.
    EXPECT_EQ(s.f.fakes.messages.texts(),
              (QStringList{"Elenco  " + page + "  gia' esistente, continuo (S/N)",
                           "Visualizzo la pagina creata " + page + " (S/N) "}));
    EXPECT_EQ(s.f.fakes.viewer.desktopOpened, QStringList{page});
    EXPECT_TRUE(s.f.window->controls().isEnabled(Button::Command5));
    EXPECT_EQ(readFile(page), "la pagina di ieri");

    // Elsewhere a failed resource copy is still told.
    SiteFixture t;
    const QString out = t.root() + "/out/";
    QDir().mkpath(out);
    writeFile(out + "index.htm", "vecchia");
    // One failing destination is enough. Its name is in lower case because that is how the copy is
    // named when upper case is not chosen.
    t.f.fakes.fs.fail(FaultyFileSystem::Copy, FaultyFileSystem::Destination, out + "intest_2.htm", err::PathFileAccess);
    t.addFile("foto/a.jpg");
    t.f.fakes.messages.answers << false << false;
    t.build(out + "index.htm");
    // The question about the old page, the copy error and the offer. The error stands between the
    // two, as the resources are copied before the page is offered.
    EXPECT_EQ(t.f.fakes.messages.texts().size(), 3);
    // value(1) gives an empty string if the list is too short, so a wrong count above fails the
    // test without an invalid access here.
    EXPECT_TRUE(t.f.fakes.messages.texts().value(1).startsWith("Errore nella copia delle risorse ERR= 75"));
}

}  // namespace
}  // namespace gal::test
