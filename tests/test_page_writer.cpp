// The page that a build writes: its lines, cells and rows, the header and footer, the
// questions before anything is written, and the links of odd file names.
#include "tests/site_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>

namespace gal::test {
namespace {

// Each test fills a temporary site folder, sets the boxes and templates, runs a build through
// SiteFixture and then reads the written page back as lines. The helpers below reduce these lines
// to the part of interest: the table's content, its pattern of cells and rows, or the link and
// text of its cells. The settings must be in place before the build, and answers to its questions
// are queued in the order in which it asks them. Unless a test switches to upper case, names are
// expected in lower case, also those of the source files, which the build renames.
const QByteArray returnLinkText = "Ritorna alla pagina iniziale";

// The lines of the table between its start and its end.
QByteArrayList tableLines(const QByteArrayList &page)
{
    const qsizetype start = page.indexOf("<table border=\"0\" cellpadding=\"0\" cellspacing=\"10\" width=\"130\">");
    // The table's last row closes with a space before the tag, while the breaks between rows are
    // written without one. That space is what tells the end from a break.
    const qsizetype end = page.lastIndexOf(" </tr>");
    // Three lines are skipped: the table's tag, the first row's tag and a blank. For a page
    // without files the start is 5 and the end 8, which leaves 8 - 5 - 3 = 0 lines. A page missing
    // either mark gives an empty list.
    return start < 0 || end < start ? QByteArrayList() : page.mid(start + 3, end - start - 3);
}

// "C" for every cell and "R" for every row break of the table.
QString tableShape(const QByteArrayList &page)
{
    QString shape;
    for (const QByteArray &line : tableLines(page)) {
        // Whole lines are compared, so a tag within a longer line does not count. Three cells at
        // two per row give CCRC.
        if (line == "</table></td>")
            shape += u'C';
        else if (line == "</tr>")
            shape += u'R';
    }
    return shape;
}

// The link and text lines of every cell, in order.
QList<QPair<QString, QByteArray>> cells(const QByteArrayList &page)
{
    QList<QPair<QString, QByteArray>> out;
    // A cell's link is recognised by its indentation of eight spaces, and its text is the line
    // that follows. The loop stops one line early so that this next line exists.
    for (qsizetype i = 0; i + 1 < page.size(); ++i)
        if (page[i].startsWith("        <A HREF=\""))
            out.append({linkIn(page[i]), page[i + 1]});
    return out;
}

TEST(PageWriter, PageMatchesTheListedLinesInEachCase)
{
    // The name typed in the box and the name of the page differ on purpose: Album.HTML must become
    // album.htm, and with upper case on, index.htm must become INDEX.HTM.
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
        SiteFixture s;
        if (c.upper)
            s.upperCase();
        const QString base = s.root() + "/foto/";
        s.addFile("foto/Mare.jpg");
        s.addFile("foto/musica/Canto.mp3");
        s.addFile("foto/Isola.jpg");
        s.f.state.Path_Corrente = base;
        // One file per folder gives each of the three files its own cell, and two cells per row
        // make the page contain a row break.
        s.setBox(TextBox::txtMAX_N_FILES, "1");
        s.setBox(TextBox::txtMAX_PER_RIGA, "2");
        s.build(base + c.box);
        // Comparing by lines first shows which line differs. The comparison of the raw bytes after
        // it also covers the line ends, which the split into lines can hide.
        EXPECT_EQ(fileLines(base + c.page), fileLines(QStringLiteral(GAL_SOURCE_DIR "/tests/data/") + c.expected))
            << c.page;
        EXPECT_EQ(readFile(base + c.page), readFile(QStringLiteral(GAL_SOURCE_DIR "/tests/data/") + c.expected));
        // A single question is expected: a new page in a complete site has nothing to replace and
        // no template to miss.
        EXPECT_EQ(s.f.fakes.messages.texts(), QStringList{"Visualizzo la pagina creata " + base + c.page + " (S/N) "});
    }
}

TEST(PageWriter, EmptyRangeGivesTheFixedLinesOnly)
{
    SiteFixture s;
    s.setBox(TextBox::txtNUM_FILE, "3");  // the count box is stale: the list is empty
    const QString out = s.root() + "/out/";
    QDir().mkpath(out);
    s.build(out + "index.htm");
    // The opening HTML tag and the part from the table to the closing div are the build's own. The
    // lines from the head to the opening div come from the header template, and those after the
    // table from the footer's.
    const QByteArrayList expected = {
        "<HTML>",
        "<head><title>Album</title></head>",
        "<body background=\"sfondo_1.gif\">",
        "<marquee>Il mio album</marquee>",
        "<div align=\"center\"><center>",
        "<table border=\"0\" cellpadding=\"0\" cellspacing=\"10\" width=\"130\">",
        "<tr>",
        " ",
        " </tr>",
        "</table>",
        "</center></div>",
        "</body>",
        "</HTML>",
    };
    EXPECT_EQ(fileLines(out + "index.htm"), expected);
    // No files means no folders either; an empty dir_0001 would be left over from counting one too
    // many.
    EXPECT_FALSE(QFileInfo::exists(out + "dir_0001"));
}

TEST(PageWriter, RowsBreakByTheNumericCellsPerRow)
{
    // A row breaks once its cells reach the number. With 2.5 that happens at the third cell, as 2
    // is still below it. A word counts as 0, so a break follows each cell, the last one too, and a
    // leading space does no harm: 4 is not reached by three cells.
    const struct {
        QString perRow;
        int cells;
        QString shape;
    } cases[] = {
        {"2", 3, "CCRC"}, {"0", 2, "CRCR"}, {"tre", 2, "CRCR"}, {"2.5", 4, "CCCRC"}, {" 4", 3, "CCC"},
    };
    // The fixture ends with the lambda, so the page is read into lines before it returns. One file
    // per folder makes the number of files equal the number of cells.
    const auto pageOf = [](int cells, const QString &perRow) {
        SiteFixture s;
        for (int i = 1; i <= cells; ++i)
            s.addFile(QStringLiteral("foto/f%1.jpg").arg(i));
        s.setBox(TextBox::txtMAX_N_FILES, "1");
        s.setBox(TextBox::txtMAX_PER_RIGA, perRow);
        s.build(s.root() + "/index.htm");
        return fileLines(s.root() + "/index.htm");
    };
    for (const auto &c : cases)
        EXPECT_EQ(tableShape(pageOf(c.cells, c.perRow)), c.shape) << c.perRow;

    // The lines themselves, two per row: after the second cell the row break, after the
    // third the table's end.
    const QByteArrayList table = tableLines(pageOf(3, "2"));
    // The inner search finds the first cell's end, and the outer one starts just after it and so
    // finds the second.
    const qsizetype second = table.indexOf("</table></td>", table.indexOf("</table></td>") + 1);
    EXPECT_EQ(table.mid(second, 6), (QByteArrayList{"</table></td>", " ", " ", "</tr>", "<tr>", " "}));
    // Nothing but a blank follows the last cell, because tableLines stops before the tag that
    // closes the table's last row.
    EXPECT_EQ(table.mid(table.lastIndexOf("</table></td>")), (QByteArrayList{"</table></td>", " "}));
}

TEST(PageWriter, MediaAndPictureEntriesByTheTextAfterTheLastDot)
{
    SiteFixture s;
    // The near misses matter here: pagina.htm counts as media but sito.html does not, a.b.wav is
    // judged by wav and not by b, and a name without a dot is treated as a picture.
    const struct {
        QString name;
        bool media;
    } files[] = {
        {"mare.jpeg", false}, {"film.mpeg", true}, {"sito.html", false}, {"a.b.wav", true},
        {"pagina.htm", true}, {"brano.mid", true}, {"senza", false},     {"x.mp4", true},
    };
    for (const auto &file : files)
        s.addFile("foto/" + file.name);
    // With the base folder equal to the page's folder, a media link is the plain file name, which
    // lets the loop compare it directly.
    s.f.state.Path_Corrente = s.root() + "/foto/";
    s.setBox(TextBox::txtMAX_N_FILES, "1");
    s.build(s.root() + "/foto/index.htm");
    const auto found = cells(fileLines(s.root() + "/foto/index.htm"));
    // Stops the test here, since the loop would otherwise index past the end of a shorter list.
    ASSERT_EQ(found.size(), 8);
    QString label;  // a media cell shows its own name and leaves the picture label alone
    for (int i = 0; i < 8; ++i) {
        const QString folder = QStringLiteral("dir_%1").arg(i + 1, 4, 10, QChar(u'0'));
        if (files[i].media) {
            EXPECT_EQ(found[i].first, files[i].name);
            EXPECT_EQ(found[i].second, files[i].name.toUtf8() + "</A>");
        } else {
            // The number is the cell's place among all files, not among the pictures: sito.html,
            // third in the list, gets SCELTA 3 and dir_0003 although a film comes before it.
            label = QStringLiteral("SCELTA  %1").arg(i + 1);
            EXPECT_EQ(found[i].first, folder + "/menu.htm") << files[i].name;
            EXPECT_EQ(found[i].second, label.toUtf8() + "</A>");
        }
    }
}

TEST(PageWriter, ReturnLinkForEveryPageButTheIndex)
{
    // No target: the page has no link back.
    const struct {
        // A name that merely ends in index.htm, such as myindex.htm, is treated as an index too.
        // The comparison ignores case, and the link's target follows the case chosen for the site.
        bool upper;
        QString box;
        QByteArray target;
    } cases[] = {
        {false, "index.htm", ""},  {false, "myindex.htm", ""},       {false, "Album.htm", "index.htm"},
        {false, "INDEX.HTML", ""}, {true, "album.htm", "INDEX.HTM"}, {true, "Index.htm", ""},
    };
    for (const auto &c : cases) {
        SiteFixture s;
        if (c.upper)
            s.upperCase();
        s.addFile("foto/a.jpg");
        s.build(s.root() + u'/' + c.box);
        // The page may have another name than the one typed, as INDEX.HTML is written as
        // index.htm, so the name is taken from the state after the build.
        const QString page = s.root() + u'/' + s.f.state.Nome_Pagina;
        QByteArrayList links;
        // Collects all matching lines, so a link written twice fails as well as a missing one.
        for (const QByteArray &line : fileLines(page))
            if (line.contains(returnLinkText))
                links.append(linkIn(line).toUtf8());
        EXPECT_EQ(links, c.target.isEmpty() ? QByteArrayList() : QByteArrayList{c.target}) << c.box;
    }
}

TEST(PageWriter, HeaderFilterAndFooterChoice)
{
    // The words appear in mixed case and also in a plain paragraph. The filter works on whole
    // lines that contain the word, not on tags, so that paragraph disappears with either box
    // checked.
    const QByteArray header = "<head>\r\n<BODY BackGround=\"x.gif\">\r\n<marquee>titolo</marquee>\r\n"
                              "<p>background e marquee</p>\r\n<div><center>\r\n<MARQUEE>ultima</MARQUEE>\r\n";
    const QByteArray bareHeader = "<head2>\r\n<body background=\"y.gif\">\r\n<Marquee>t</Marquee>\r\n<center>\r\n";
    // The footer contains both words as well, and its lines must all survive: the filter applies
    // to the header alone.
    const QByteArray footer = "<p background>fine</p>\r\n<marquee>x</marquee>\r\n</HTML>\r\n";
    const QByteArray bareFooter = "<p>fine 2</p>\r\n</HTML>\r\n";
    // Check1 drops the header lines with "background", Check2 those with "marquee". With both
    // checked the build turns to the second pair of templates, and that header is filtered too: of
    // its four lines, two remain.
    const struct {
        bool check1, check2;
        QByteArrayList head, foot;
    } cases[] = {
        {false,
         false,
         {"<head>", "<BODY BackGround=\"x.gif\">", "<marquee>titolo</marquee>", "<p>background e marquee</p>",
          "<div><center>", "<MARQUEE>ultima</MARQUEE>"},
         {"<p background>fine</p>", "<marquee>x</marquee>", "</HTML>"}},
        {true,
         false,
         {"<head>", "<marquee>titolo</marquee>", "<div><center>", "<MARQUEE>ultima</MARQUEE>"},
         {"<p background>fine</p>", "<marquee>x</marquee>", "</HTML>"}},
        {false,
         true,
         {"<head>", "<BODY BackGround=\"x.gif\">", "<div><center>"},
         {"<p background>fine</p>", "<marquee>x</marquee>", "</HTML>"}},
        {true, true, {"<head2>", "<center>"}, {"<p>fine 2</p>", "</HTML>"}},
    };
    for (const auto &c : cases) {
        SiteFixture s;
        writeFile(s.program() + "/INTESTAZ.HTM", header);
        writeFile(s.program() + "/INTEST_2.HTM", bareHeader);
        writeFile(s.program() + "/PIEDE.HTM", footer);
        writeFile(s.program() + "/PIEDE_2.HTM", bareFooter);
        if (c.check1)
            s.f.click("Check1");
        if (c.check2)
            s.f.click("Check2");
        s.addFile("foto/a.jpg");
        s.build(s.root() + "/index.htm");
        const QByteArrayList page = fileLines(s.root() + "/index.htm");
        const qsizetype table = page.indexOf("<table border=\"0\" cellpadding=\"0\" cellspacing=\"10\" width=\"130\">");
        ASSERT_GT(table, 0);
        EXPECT_EQ(page.mid(1, table - 1), c.head) << c.check1 << c.check2;
        EXPECT_EQ(page.mid(page.indexOf("</center></div>") + 1), c.foot) << c.check1 << c.check2;
    }
}

// Each of the three templates missing, answered Yes and No.
TEST(PageWriter, MissingTemplateQuestions)
{
    // After Yes the build goes on without the template: what it leaves in its place.
    const struct {
        // The name is the one shown in the question. The files are what has to be deleted for the
        // template to count as missing, which for the menu means both spellings.
        QString name;
        QStringList files;
        std::function<void(const QString &out, const QByteArrayList &page)> withoutIt;
    } templates[] = {
        {"MENU.HTM",
         {"MENU.HTM", "menu.htm"},
         [](const QString &out, const QByteArrayList &) {
             // The folder's menu page is still created, but empty, so the link in its cell leads
             // to a file.
             EXPECT_TRUE(QFileInfo::exists(out + "dir_0001/menu.htm"));
             EXPECT_TRUE(readFile(out + "dir_0001/menu.htm").isEmpty());
         }},
        {"INTESTAZ.HTM",
         {"INTESTAZ.HTM"},
         [](const QString &, const QByteArrayList &page) {
             EXPECT_EQ(
                 page.mid(0, 2),
                 (QByteArrayList{"<HTML>", "<table border=\"0\" cellpadding=\"0\" cellspacing=\"10\" width=\"130\">"}));
         }},
        {"PIEDE.HTM",
         {"PIEDE.HTM"},
         [](const QString &, const QByteArrayList &page) {
             // The closing HTML tag normally comes from the footer template. Without one the build
             // writes it itself, so the page is still closed.
             EXPECT_EQ(page.mid(page.indexOf("</center></div>")), (QByteArrayList{"</center></div>", "</HTML>"}));
         }},
    };
    for (const auto &t : templates) {
        for (const bool yes : {true, false}) {
            SiteFixture s;
            for (const QString &file : t.files)
                QFile::remove(s.program() + u'/' + file);
            s.addFile("foto/a.jpg");
            const QString out = s.root() + "/out/";
            QDir().mkpath(out);
            // The first answer is for the missing template, the second for the offer to show the
            // page. After No the second question is not asked and its answer stays unused.
            s.f.fakes.messages.answers << yes << false;
            s.build(out + "index.htm");
            const QString question =
                QStringLiteral("Manca il file ") + t.name + ", continuo ?\r\r" + s.program() + u'/' + t.name;
            // After No no page was written, so none is offered.
            QStringList expected{question};
            if (yes)
                expected.append("Visualizzo la pagina creata " + out + "index.htm (S/N) ");
            EXPECT_EQ(s.f.fakes.messages.texts(), expected) << t.name << yes;
            // The button becomes available when there is a page to show, which after No is not the
            // case here.
            EXPECT_EQ(s.f.window->controls().isEnabled(Button::Command5), yes) << t.name;
            EXPECT_EQ(s.f.fakes.messages.shown.first().kind, FakeMessages::Beep);
            const QByteArrayList page = fileLines(out + "index.htm");
            if (!yes) {
                EXPECT_FALSE(QFileInfo::exists(out + "index.htm")) << t.name;
                EXPECT_FALSE(QFileInfo::exists(out + "dir_0001")) << t.name;
                EXPECT_TRUE(QFileInfo::exists(out + "pulsante.jpg")) << "the resources are copied all the same";
                continue;
            }
            // The checks inside the lambdas do not say which template they belong to; the trace
            // adds its name to their failures.
            SCOPED_TRACE(t.name.toStdString());
            t.withoutIt(out, page);
        }
    }
}

TEST(PageWriter, ExistingPageIsReplacedOnlyAfterYes)
{
    for (const bool yes : {true, false}) {
        SiteFixture s;
        s.addFile("foto/a.jpg");
        const QString out = s.root() + "/out/";
        writeFile(out + "index.htm", "la mia pagina");
        // The header template is missing: after No it is not even looked for.
        QFile::remove(s.program() + "/INTESTAZ.HTM");
        // The answers are used in the order of the questions. After Yes they go to the
        // replacement, the missing header and the offer to show the page. After No the template
        // question is skipped, so the second answer goes to the offer.
        s.f.fakes.messages.answers << yes << true << false;
        s.build(out + "index.htm");
        const QString question = "Elenco  " + out + "index.htm  gia' esistente, continuo (S/N)";
        const QString view = "Visualizzo la pagina creata " + out + "index.htm (S/N) ";
        if (yes) {
            EXPECT_EQ(
                s.f.fakes.messages.texts(),
                (QStringList{question, "Manca il file INTESTAZ.HTM, continuo ?\r\r" + s.program() + "/INTESTAZ.HTM",
                             view}));
            EXPECT_EQ(fileLines(out + "index.htm").first(), "<HTML>");
        } else {
            // The page kept is offered, as the old page it is.
            EXPECT_EQ(s.f.fakes.messages.texts(), (QStringList{question, view}));
            EXPECT_TRUE(s.f.window->controls().isEnabled(Button::Command5));
            // The old content must be intact after No, so the file must not be opened for writing
            // before the question is answered.
            EXPECT_EQ(readFile(out + "index.htm"), "la mia pagina");
            EXPECT_FALSE(QFileInfo::exists(out + "dir_0001"));
        }
    }
}

TEST(PageWriter, MediaCellLinksToItsCopyWhereThePathBelowTheBaseMissesTheFile)
{
    // The link tries the path that remains below the base folder and uses it if it leads to the
    // file from the page's folder; otherwise it points to the numbered copy. The base "/fo" leaves
    // "to/musica/canto.wav", which does not exist.
    const struct {
        QString base;
        QString output;
        QString link;
    } cases[] = {
        {"/foto/", "/foto/", "musica/canto.wav"},  // the output folder is the base folder
        {"", "/foto/", "dir_0001/img_001.wav"},  // no base folder: the name alone misses
        {"/foto/", "/out/", "dir_0001/img_001.wav"},  // the page lies elsewhere
        {"/fo", "/foto/", "dir_0001/img_001.wav"},  // a base that cuts a folder name
    };
    for (const auto &c : cases) {
        SiteFixture s;
        s.addFile("foto/musica/Canto.wav");
        s.f.state.Path_Corrente = c.base.isEmpty() ? QString() : s.root() + c.base;
        QDir().mkpath(s.root() + c.output);
        s.build(s.root() + c.output + "index.htm");
        const auto found = cells(fileLines(s.root() + c.output + "index.htm"));
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].first, c.link) << c.base << c.output;
        EXPECT_EQ(found[0].second, "canto.wav</A>");
        // Follows the link from the page's own folder, as a browser would, so a link with the
        // expected text but no file behind it fails.
        EXPECT_TRUE(QFileInfo(s.root() + c.output + found[0].first).isFile()) << c.link;
    }
}

TEST(PageWriter, OddNamesKeepTheMarkupAndTheirLinks)
{
    SiteFixture s;
    // Each name holds a character with a meaning in HTML or in a link: quotes and brackets end or
    // open markup, # and ? cut a link short, % starts an escape, and "c:" looks like a scheme. The
    // last one is a picture, whose cell shows a label instead of its name.
    const QStringList names = {"con spazi.mp3",     QStringLiteral("perché è.wav"),
                               "vir\"golette'.mp3", "a&b.mp3",
                               "<b>grassetto.mp3",  "n#1.mp3",
                               "50%.mp3",           "chi?.mp3",
                               "c:d.mp3",           "foto #2 & <3>.jpg"};
    for (const QString &name : names)
        s.addFile("foto/" + name);
    s.f.state.Path_Corrente = s.root() + "/foto/";
    s.setBox(TextBox::txtMAX_N_FILES, "1");
    const QString out = s.root() + "/foto/";
    s.build(out + "index.htm");
    const QByteArrayList page = fileLines(out + "index.htm");
    const auto found = cells(page);
    ASSERT_EQ(found.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        const QString name = names[i].toLower();
        // The link opens the file; the markup around it stays whole.
        EXPECT_TRUE(QFileInfo(out + found[i].first).isFile())
            << name.toStdString() << " -> " << found[i].first.toStdString();
        if (!name.endsWith(".jpg")) {
            EXPECT_EQ(found[i].first, name);
            QByteArray shown = name.toUtf8();
            // The ampersand must be replaced first. Done later, it would also hit the ampersands
            // of the other replacements and turn &lt; into &amp;lt;.
            shown.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace("\"", "&quot;");
            EXPECT_EQ(found[i].second, shown + "</A>");
        }
    }
    for (const QByteArray &line : tableLines(page)) {
        if (line.startsWith("        <A HREF=\"")) {
            // The indentation and the opening of the link take 17 characters and the closing quote
            // and bracket 2, so the target is the line less 19. It is checked as written, before
            // decoding.
            const QByteArray target = line.mid(17, line.size() - 19);
            EXPECT_EQ(line.right(2), "\">");
            for (const char bad : {' ', '"', '<', '>', '&', '#', '?', '\'', ':'})
                EXPECT_FALSE(target.contains(bad)) << line.toStdString();
        } else if (line.endsWith("</A>")) {
            // Without its closing tag the text may hold no bracket at all; otherwise the name
            // beginning with <b> would turn the rest of the page bold.
            EXPECT_FALSE(line.chopped(4).contains('<')) << line.toStdString();
        }
    }
}

TEST(PageWriter, RenameChangesOnlyTheFileNameAndNeverReplaces)
{
    SiteFixture s;
    const QString mare = s.addFile("Foto/Estate/Mare.JPG", "mare");
    const QString other = s.addFile("Foto/Isola.JPG", "isola grande");
    // This needs a file system that tells Isola.JPG from isola.jpg. Renaming the first to lower
    // case would overwrite the second, so the build has to leave its name alone.
    writeFile(s.root() + "/Foto/isola.jpg", "isola piccola");  // another file holds the new name
    s.setBox(TextBox::txtMAX_N_FILES, "1");
    const QString out = s.root() + "/out/";
    QDir().mkpath(out);
    s.build(out + "index.htm");
    EXPECT_FALSE(QFileInfo::exists(mare));
    // The file's own name changes case, but the folders Foto and Estate above it keep theirs.
    EXPECT_EQ(readFile(s.root() + "/Foto/Estate/mare.jpg"), "mare");
    EXPECT_EQ(readFile(other), "isola grande");
    EXPECT_EQ(readFile(s.root() + "/Foto/isola.jpg"), "isola piccola");
    // The copy holds the listed file's content, so the build did not pick up the smaller file that
    // already had the lower-case name.
    EXPECT_EQ(readFile(out + "dir_0002/img_001.jpg"), "isola grande");

    // A second build from the same list finds the file under the name it got.
    s.f.fakes.messages.clear();
    s.build(out + "index.htm");
    // Two questions, whether to replace the page and whether to show it. A third would be a
    // complaint, for instance about a file no longer found under its old name.
    EXPECT_EQ(s.f.fakes.messages.texts().size(), 2) << s.f.fakes.messages.texts().join("|").toStdString();
    EXPECT_EQ(readFile(out + "dir_0001/img_001.jpg"), "mare");

    // So does a build in the other case, after the first renamed it to lower case.
    s.f.fakes.messages.clear();
    s.upperCase();
    s.build(out + "index.htm");
    for (const QString &text : s.f.fakes.messages.texts())
        EXPECT_FALSE(text.startsWith("Errore")) << text.toStdString();
    // The source is renamed again, from mare.jpg to MARE.JPG, and the folder and copy names follow
    // the new case too.
    EXPECT_EQ(readFile(s.root() + "/Foto/Estate/MARE.JPG"), "mare");
    EXPECT_EQ(readFile(out + "DIR_0001/IMG_001.JPG"), "mare");
    EXPECT_EQ(readFile(s.root() + "/Foto/isola.jpg"), "isola piccola");
}

}  // namespace
}  // namespace gal::test
