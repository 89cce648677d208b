// The resource set laid out next to the program: every file there, the templates in both
// letter cases with their markers where the writers look for them, and lines as the
// writers read them.

#include "generation/album_naming.h"
#include "generation/line_markers.h"
#include "tests/window_fixture.h"

#include <QFile>
#include <QImageReader>
#include <QRegularExpression>

namespace gal::test {
namespace {

const QString programDir = QStringLiteral(GAL_PROGRAM_DIR);

QByteArrayList templateLines(const QString &name)
{
    QFile f(programDir + u'/' + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    QByteArray all = f.readAll();
    EXPECT_TRUE(all.endsWith("\r\n")) << name.toStdString() << " does not end with CR LF";
    all.chop(1);
    return all.split('\n');  // each line still ends with its CR
}

QString three(int position) { return QString::number(position).rightJustified(3, u'0'); }

QString marker(const char *text) { return QString::fromLatin1(text); }

// The texts the writers look for in a line, in any letter case.
const QRegularExpression &markers()
{
    static const QRegularExpression re(QRegularExpression::escape(marker(pageNumberMarker)) + u'|'
                                           + QRegularExpression::escape(marker(previousFolderMarker)) + u'|'
                                           + QRegularExpression::escape(marker(nextFolderMarker)) + u'|'
                                           + QRegularExpression::escape(marker(imageReferenceStart))
                                           + QStringLiteral("[0-9]{%1}").arg(imagePositionDigits)
                                           + QRegularExpression::escape(marker(imageReferenceEnd)),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Marker text -> how many lines hold it; fails on a line holding two markers, since the
// writers then keep only their last rewrite.
QMap<QString, int> markerLines(const QString &name)
{
    QMap<QString, int> found;
    for (const QByteArray &line : templateLines(name)) {
        QStringList here;
        for (auto it = markers().globalMatch(QString::fromLatin1(line)); it.hasNext();)
            here.append(it.next().captured());
        EXPECT_LE(here.size(), 1) << name.toStdString() << ": several markers on one line: " << line.toStdString();
        for (const QString &m : here)
            ++found[m];
    }
    return found;
}

// The file names a template refers to: attribute values and url(...) that name a file,
// markers aside.
QStringList referencedNames(const QString &name)
{
    static const QRegularExpression ref(
        QStringLiteral("(?:href|src|background|data-icona-[a-z]+)\\s*=\\s*\"([^\"]+)\"|url\\(\"([^\"]+)\"\\)"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    for (const QByteArray &line : templateLines(name))
        for (auto it = ref.globalMatch(QString::fromLatin1(line)); it.hasNext();) {
            const auto m = it.next();
            const QString value = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
            if (!markers().match(value).hasMatch())  // the writer fills these in
                names.append(value);
        }
    return names;
}

struct Twin {
    QString upper;
    QString lower;  // empty: names no file, shipped once
};
const Twin templates[] = {
    {"MENU.HTM", "menu.htm"}, {"INTESTAZ.HTM", "intestaz.htm"}, {"INTEST_2.HTM", ""}, {"PIEDE.HTM", ""},
    {"PIEDE_2.HTM", ""},
};

TEST(ResourceSet, EveryFileIsInTheProgramFolder)
{
    for (const Twin &t : templates) {
        EXPECT_TRUE(QFile::exists(programDir + u'/' + t.upper)) << t.upper;
        if (!t.lower.isEmpty()) {
            EXPECT_TRUE(QFile::exists(programDir + u'/' + t.lower)) << t.lower;
        }
    }
    for (int p = 1; p <= naming::maxPosition; ++p) {
        const QString upper = "GALVENTORIUM_DEFAULT/DIR_0001/IMG_" + three(p) + ".HTM";
        const QString lower = "galventorium_default/dir_0001/img_" + three(p) + ".htm";
        ASSERT_TRUE(QFile::exists(programDir + u'/' + upper)) << upper.toStdString();
        ASSERT_TRUE(QFile::exists(programDir + u'/' + lower)) << lower.toStdString();
    }
    EXPECT_FALSE(QFile::exists(programDir + "/galventorium_default/dir_0001/img_000.htm"));
    EXPECT_FALSE(
        QFile::exists(programDir + "/galventorium_default/dir_0001/img_" + three(naming::maxPosition + 1) + ".htm"));

    const struct {
        QString name;
        QSize size;  // empty: any
    } images[] = {
        {"pulsante.jpg", {130, 30}}, {"puls_sx3.jpg", {40, 40}}, {"puls_su3.jpg", {40, 40}}, {"puls_dx3.jpg", {40, 40}},
        {"sfondo_1.gif", {}},        {"sfondo_2.gif", {}},       {"diaposit.jpg", {}},       {"film-1a.jpg", {}},
        {"foto-1a.jpg", {}},         {"htm-1a.jpg", {}},         {"music-1a.jpg", {}},       {"sfondo1g.jpg", {}},
        {"sfondo1p.jpg", {}},
    };
    for (const auto &image : images) {
        QImageReader reader(programDir + u'/' + image.name);
        const QImage decoded = reader.read();
        EXPECT_FALSE(decoded.isNull()) << image.name << ": " << reader.errorString().toStdString();
        if (!image.size.isEmpty()) {
            EXPECT_EQ(decoded.size(), image.size) << image.name;
        }
    }
}

// Lines end with CR LF and hold plain ASCII, so the byte-for-byte copy needs no code page.
TEST(ResourceSet, TemplateLinesAreAsciiAndEndWithCrLf)
{
    QStringList names;
    for (const Twin &t : templates) {
        names.append(t.upper);
        if (!t.lower.isEmpty())
            names.append(t.lower);
    }
    for (int p : {1, 2, 500, naming::maxPosition}) {
        names.append("GALVENTORIUM_DEFAULT/DIR_0001/IMG_" + three(p) + ".HTM");
        names.append("galventorium_default/dir_0001/img_" + three(p) + ".htm");
    }
    for (const QString &name : names) {
        const QByteArrayList lines = templateLines(name);
        EXPECT_GT(lines.size(), 1) << name.toStdString();
        for (const QByteArray &line : lines) {
            ASSERT_TRUE(line.endsWith('\r') && line.count('\r') == 1)
                << name.toStdString() << ": a line not ended by CR LF: " << line.toStdString();
            for (char c : line)
                ASSERT_TRUE(c == '\r' || (c >= 0x20 && c < 0x7f)) << name.toStdString() << ": " << line.toStdString();
        }
    }
}

// "Elimino sfondo" and "Elimino titolo" drop whole lines: the background and the scrolling
// title each sit on one line of their own, and the rest of the header still opens the
// page and the centred division the writer closes.
TEST(ResourceSet, HeaderAndFooterTemplates)
{
    for (const QString &name : QStringList{"INTESTAZ.HTM", "intestaz.htm", "INTEST_2.HTM"}) {
        SCOPED_TRACE(name);
        const QByteArrayList lines = templateLines(name);
        int background = 0, marquee = 0;
        for (const QByteArray &line : lines) {
            const QByteArray upper = line.toUpper();
            background += upper.contains("BACKGROUND");
            marquee += upper.contains("MARQUEE");
            EXPECT_FALSE(upper.contains("BACKGROUND") && upper.contains("MARQUEE"));
            // What "Elimino sfondo" drops: the page's background image and the colour that
            // the cells show where their button image is missing.
            if (upper.contains("BACKGROUND")) {
                EXPECT_TRUE(upper.contains("SFONDO_1.GIF") || upper.startsWith("CENTER TD[BACKGROUND]"))
                    << line.toStdString();
            }
        }
        const bool plain = name == "INTEST_2.HTM";
        EXPECT_EQ(background, plain ? 1 : 2);
        EXPECT_EQ(marquee, plain ? 0 : 1);
        // The page's own first line opens the document; the header gives it its language.
        EXPECT_EQ(lines.first().toStdString(), "<HTML LANG=\"it\">\r");
        EXPECT_TRUE(lines.at(1).toUpper().startsWith("<HEAD>")) << lines.at(1).toStdString();
        EXPECT_EQ(lines.last().toUpper().toStdString(), "<DIV ALIGN=\"CENTER\"><CENTER>\r");
        const QByteArray all = lines.join('\n').toUpper();
        EXPECT_TRUE(all.contains("<BODY"));
        EXPECT_TRUE(all.contains("<TITLE>"));
        EXPECT_FALSE(all.contains("</BODY>") || all.contains("</HTML>"));
    }
    for (const QString &name : QStringList{"PIEDE.HTM", "PIEDE_2.HTM"}) {
        const QByteArrayList lines = templateLines(name);
        ASSERT_GE(lines.size(), 2) << name;
        EXPECT_EQ(lines[lines.size() - 2].toUpper().toStdString(), "</BODY>\r") << name;
        EXPECT_EQ(lines.last().toUpper().toStdString(), "</HTML>\r") << name;
    }
}

// Every file name a template gives is in the case of the template, so that a site built in
// either case finds its files letter for letter.
TEST(ResourceSet, TemplatesNameFilesInTheirOwnCase)
{
    QStringList upper = {"MENU.HTM", "INTESTAZ.HTM", "GALVENTORIUM_DEFAULT/DIR_0001/IMG_001.HTM",
                         "GALVENTORIUM_DEFAULT/DIR_0001/IMG_999.HTM"};
    QStringList lower = {"menu.htm", "intestaz.htm", "galventorium_default/dir_0001/img_001.htm",
                         "galventorium_default/dir_0001/img_999.htm"};
    for (bool inUpper : {true, false}) {
        for (const QString &name : inUpper ? upper : lower) {
            const QStringList refs = referencedNames(name);
            EXPECT_GE(refs.size(), 2) << name.toStdString();
            for (const QString &ref : refs)
                EXPECT_EQ(ref, inUpper ? ref.toUpper() : ref.toLower()) << name.toStdString();
        }
    }
    for (const QString &name : QStringList{"INTEST_2.HTM", "PIEDE.HTM", "PIEDE_2.HTM"})
        EXPECT_EQ(referencedNames(name), QStringList()) << name << " names a file but is shipped in one case only";
}

// The menus and picture pages load their folder's list of web images under the name the
// build gives it, in the case of the template.
TEST(ResourceSet, TemplatesLoadTheListOfWebImages)
{
    for (bool upper : {true, false}) {
        const QByteArray script = "<script src=\"" + naming::imagesData(upper).toLatin1() + "\"></script>\r";
        for (const QString &name : QStringList{"MENU.HTM", "GALVENTORIUM_DEFAULT/DIR_0001/IMG_001.HTM",
                                               "GALVENTORIUM_DEFAULT/DIR_0001/IMG_999.HTM"}) {
            const QString file = upper ? name : name.toLower();
            EXPECT_EQ(templateLines(file).count(script), 1) << file.toStdString();
        }
    }
}

// The menu carries the page number, the two folder links and one picture reference per
// position, each on a line of its own. The references keep the template's case up to the
// dot and have the extension in the other case: what the writer fills in takes the chosen
// case, so the page's script can tell the filled references from the others.
TEST(ResourceSet, MenuMarkers)
{
    for (bool upper : {true, false}) {
        const QString name = upper ? "MENU.HTM" : "menu.htm";
        SCOPED_TRACE(name.toStdString());
        const auto found = markerLines(name);
        const auto cased = [upper](const QString &text) { return upper ? text.toUpper() : text; };
        EXPECT_EQ(found.value(cased(marker(pageNumberMarker))), 2);  // the title and the heading
        EXPECT_EQ(found.value(cased(marker(previousFolderMarker))), 1);
        EXPECT_EQ(found.value(cased(marker(nextFolderMarker))), 1);
        for (int p = 1; p <= naming::maxPosition; ++p) {
            const QString ref = (upper ? "IMG_" : "img_") + three(p) + (upper ? ".jpg" : ".JPG");
            ASSERT_EQ(found.value(ref), 1) << ref.toStdString();
        }
        EXPECT_EQ(found.size(), 3 + naming::maxPosition) << "markers in another case or of other kinds";
    }
}

// A picture page shows the reference of its own position (with a plain link to it for a
// browser without scripts, and the image such a browser shows) and holds the one of the
// next position and the next-folder marker, for its next button with scripts and without,
// each on a line of its own.
TEST(ResourceSet, PicturePageMarkers)
{
    for (bool upper : {true, false}) {
        for (int p = 1; p <= naming::maxPosition; ++p) {
            const QString name = upper ? "GALVENTORIUM_DEFAULT/DIR_0001/IMG_" + three(p) + ".HTM"
                                       : "galventorium_default/dir_0001/img_" + three(p) + ".htm";
            const auto ref = [upper](int q) {
                return (upper ? "IMG_" : "img_") + three(q) + (upper ? ".jpg" : ".JPG");
            };
            const QString next = marker(nextFolderMarker);
            QMap<QString, int> expected{{ref(p), 3}, {upper ? next.toUpper() : next, 2}};
            if (p < naming::maxPosition)
                expected.insert(ref(p + 1), 2);
            ASSERT_EQ(markerLines(name), expected) << name.toStdString();
        }
    }
}

}  // namespace
}  // namespace gal::test
