// The table of file types and those who ask it: the kinds that the site's data and the
// build's films and sounds take from a name, the page writer's media entries, the scan's
// "*", and the lists of the pages' script that the template generator writes from the
// table, with the places within an image reference.
#include "generation/album_naming.h"
#include "generation/line_markers.h"
#include "generation/media_probe.h"
#include "platform/file_types.h"
#include "platform/text_rules.h"
#include "tests/test_support.h"

#include <QMap>
#include <QProcess>
#include <QRegularExpression>

namespace gal::test {
namespace {

using filetypes::Kind;

TEST(FileTypes, KindsByName)
{
    const struct {
        const char *name;
        const char *data;  // "tipo" in the folder's list
        media::Kind media;  // handed to FFmpeg's tools
    } cases[] = {
        {"/foto/Vacanze.JPEG", "foto", media::Kind::None},
        {"/foto/icona.svg", "foto", media::Kind::None},
        {"/foto/scansione.tiff", "foto", media::Kind::None},
        {"/foto/Mare.MPEG", "film", media::Kind::Film},
        {"/foto/mare.mp4", "film", media::Kind::Film},
        {"/foto/vecchio.flv", "film", media::Kind::Film},
        {"/foto/nastro.ts", "film", media::Kind::Film},
        // The row "mp*" serves the names of the page and of its script, not the kinds.
        {"/foto/coppia.mpo", "altro", media::Kind::None},
        {"/foto/canto.Mid", "musica", media::Kind::Sound},
        {"/foto/voce.au", "musica", media::Kind::Sound},
        {"/foto/a.b.wav", "musica", media::Kind::Sound},
        {"/foto/wav.txt", "documento", media::Kind::None},
        {"/foto/lettera.DOCX", "documento", media::Kind::None},
        {"/foto/sito.html", "pagina", media::Kind::None},
        {"/foto/senza", "altro", media::Kind::None},
        {"/foto/punto.", "altro", media::Kind::None},
        {"/foto.avi/senza", "altro", media::Kind::None},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(filetypes::dataKind(fileNamePart(name)), QString::fromUtf8(c.data)) << c.name;
        EXPECT_EQ(media::kindByName(name), c.media) << c.name;
    }
}

TEST(FileTypes, MediaEntriesOfThePageAndTheScansStar)
{
    const struct {
        const char *extension;  // as the page writer has it: after the last dot, upper case
        bool linked;
    } cases[] = {
        {"HTM", true},  {"WAV", true},  {"MP3", true},   {"MID", true}, {"WMA", true},
        {"AVI", true},  {"MPEG", true}, {"MPO", true},   {"MP", true},  {"HTML", false},
        {"JPG", false}, {"M4A", false}, {"AVI2", false}, {"", false},   {"XMP", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(filetypes::linkedByPage(QString::fromLatin1(c.extension)), c.linked) << c.extension;
    EXPECT_EQ(filetypes::listedByStar(), (QStringList{"JPG", "GIF", "BMP", "TIF", "WMF"}));
}

// The template generator run over the patterns with a table of types (TYPES).
bool layOut(const QString &types, const QString &out)
{
    const QString source = QStringLiteral(GAL_SOURCE_DIR);
    QProcess cmake;
    cmake.setProcessChannelMode(QProcess::ForwardedChannels);
    cmake.start(QStringLiteral(GAL_CMAKE_COMMAND),
                {"-DPATTERNS=" + source + "/resources/templates", "-DNAMING=" + source + "/generation/album_naming.h",
                 "-DMARKERS=" + source + "/generation/line_markers.h", "-DTYPES=" + types, "-DOUT=" + out, "-P",
                 source + "/resources/lay_out_templates.cmake"});
    return cmake.waitForFinished(120'000) && cmake.exitStatus() == QProcess::NormalExit && cmake.exitCode() == 0;
}

// The lists of a laid-out template's script: the pictures that browsers show, then the
// types of the icons in the order the script tries them.
struct ScriptLists {
    QString shown;
    QString sound, film, page, document;
    // Every place of the script where a reference is cut: its extension, its part up to the dot.
    QList<qsizetype> extensionAt, dotAt;
};

ScriptLists listsOf(const QString &path)
{
    const QString text = QString::fromUtf8(readFile(path));
    const auto list = [&](const QString &before, const QString &after) {
        const QRegularExpression line(QRegularExpression::escape(before) + "(.*)" + QRegularExpression::escape(after));
        const QRegularExpressionMatch m = line.match(text);
        return m.hasMatch() ? m.captured(1) : QString();
    };
    const auto icon = [&](const char *which) {
        return list("if (/^(", QStringLiteral(")$/i.test(ext)) return ") + QString::fromLatin1(which) + u';');
    };
    ScriptLists l;
    l.shown = list("var PICTURE = /^(", ")$/i;");
    l.sound = icon("icons.iconaMusica");
    l.film = icon("icons.iconaFilm");
    l.page = icon("icons.iconaPagina");
    l.document = icon("DOCUMENTO");
    const auto numbers = [&](const char *pattern) {
        QList<qsizetype> found;
        for (const QRegularExpressionMatch &m : QRegularExpression(QString::fromLatin1(pattern)).globalMatch(text))
            found.append(m.captured(1).toInt());
        return found;
    };
    l.extensionAt = numbers(R"([rR]ef\.substring\((\d+)\))");
    l.dotAt = numbers(R"([rR]ef\.substring\(0, (\d+)\) \+ PAGE)");
    return l;
}

const QStringList laidOutPages = {"menu.htm", "MENU.HTM", "galventorium_default/dir_0001/img_001.htm",
                                  "GALVENTORIUM_DEFAULT/DIR_0001/IMG_999.HTM"};

// What the script makes of the extension of a copy, from the lists of its template.
enum class Shown { AsItIs, SoundIcon, FilmIcon, PageIcon, DocumentIcon, PictureIcon };
Shown shownBy(const ScriptLists &l, const QString &ext)
{
    const auto in = [&](const QString &list) {
        return QRegularExpression("^(" + list + ")$", QRegularExpression::CaseInsensitiveOption).match(ext).hasMatch();
    };
    return in(l.shown)   ? Shown::AsItIs
        : in(l.sound)    ? Shown::SoundIcon
        : in(l.film)     ? Shown::FilmIcon
        : in(l.page)     ? Shown::PageIcon
        : in(l.document) ? Shown::DocumentIcon
                         : Shown::PictureIcon;
}

Shown iconOf(Kind kind)
{
    switch (kind) {
    case Kind::Sound: return Shown::SoundIcon;
    case Kind::Film: return Shown::FilmIcon;
    case Kind::Page: return Shown::PageIcon;
    case Kind::Document: return Shown::DocumentIcon;
    case Kind::Picture: break;
    }
    return Shown::PictureIcon;
}

// Every type of the table reaches the pages as the table says, in both cases, through
// the extension that the copy gets; the page a reference leads to is the picture page.
TEST(FileTypes, ThePagesScriptFollowsTheTable)
{
    TempTree t;
    ASSERT_TRUE(layOut(QStringLiteral(GAL_SOURCE_DIR "/platform/file_types.h"), t.root));
    const ScriptLists l = listsOf(t.root + "/menu.htm");
    for (const QString &page : laidOutPages) {
        const ScriptLists other = listsOf(t.root + "/" + page);
        EXPECT_EQ(QStringList({other.shown, other.sound, other.film, other.page, other.document}),
                  QStringList({l.shown, l.sound, l.film, l.page, l.document}))
            << page;
        ASSERT_FALSE(other.extensionAt.isEmpty() || other.dotAt.isEmpty()) << page;
        for (const qsizetype at : other.extensionAt)
            EXPECT_EQ(at, imageExtensionAt) << page;
        for (const qsizetype at : other.dotAt)
            EXPECT_EQ(at, imageDotAt) << page;
    }
    ASSERT_FALSE(l.shown.isEmpty());

    // The script's answer for a copy's three characters that one row alone gives them
    // ("peg" is both a JPEG's and an MPEG's, "iff" a TIFF's and an AIFF's); a row "mp*"
    // gives its icon to the three characters that begin with "mp" and have none of their own.
    QMap<QString, int> rowsOf;
    QList<const filetypes::FileType *> prefixes;
    for (const filetypes::FileType &type : filetypes::table) {
        ++rowsOf[naming::copyExtension("x." + QString::fromLatin1(type.extension), false)];
        if (QByteArray(type.extension).endsWith('*') && (type.rules & filetypes::IconByName))
            prefixes.append(&type);
    }
    ASSERT_FALSE(prefixes.isEmpty());
    int checked = 0;
    for (const filetypes::FileType &type : filetypes::table) {
        const QString extension = QString::fromLatin1(type.extension);
        const bool prefix = extension.endsWith(u'*');
        const QString name = prefix ? extension.chopped(1) + QStringLiteral("v") : QStringLiteral("x.") + extension;
        const QString lower = naming::copyExtension(name, false);
        if (!prefix && rowsOf.value(lower) > 1)
            continue;
        Shown expected = type.rules & filetypes::ShownAsItIs ? Shown::AsItIs
            : type.rules & filetypes::IconByName             ? iconOf(type.kind)
                                                             : Shown::PictureIcon;
        for (const filetypes::FileType *p : prefixes)
            if (expected == Shown::PictureIcon && lower.startsWith(QString::fromLatin1(p->extension).chopped(1)))
                expected = iconOf(p->kind);
        for (const bool upper : {false, true}) {
            const QString ext = naming::copyExtension(name, upper);
            EXPECT_EQ(int(shownBy(l, ext)), int(expected)) << type.extension << " as " << ext.toStdString();
        }
        ++checked;
    }
    EXPECT_GT(checked, 70);

    // img_012.jpeg: the extension and the picture page of the reference.
    const QString reference = naming::copyName(12, naming::copyExtension("Foto.jpeg", false), false);
    EXPECT_EQ(reference.mid(imageExtensionAt), "peg");
    EXPECT_EQ(reference.left(imageDotAt) + ".htm", naming::picturePage(12, false));
}

// A row added to the table reaches the lists of every page's script, in the table's order.
TEST(FileTypes, ARowAddedToTheTableReachesThePages)
{
    TempTree t;
    QByteArray header = readFile(GAL_SOURCE_DIR "/platform/file_types.h");
    const QByteArray last = "    {\"odp\", Kind::Document, IconByName},\n";
    ASSERT_TRUE(header.contains(last));
    header.replace(last,
                   last
                       + "    {\"jxl\", Kind::Picture, ShownAsItIs},\n"
                         "    {\"xm\", Kind::Sound, IconByName | LinkedByPage},\n"
                         "    {\"ka*\", Kind::Film, IconByName},\n");
    writeFile(t.root + "/file_types.h", header);
    ASSERT_TRUE(layOut(GAL_SOURCE_DIR "/platform/file_types.h", t.root + "/before"));
    ASSERT_TRUE(layOut(t.root + "/file_types.h", t.root + "/after"));
    const ScriptLists before = listsOf(t.root + "/before/menu.htm");
    for (const QString &page : laidOutPages) {
        const ScriptLists after = listsOf(t.root + "/after/" + page);
        EXPECT_EQ(after.shown, before.shown + "|jxl") << page;
        EXPECT_EQ(after.sound, before.sound + "|\\.xm") << page;
        EXPECT_EQ(after.film, before.film + "|ka.") << page;
        EXPECT_EQ(after.page, before.page) << page;
        EXPECT_EQ(int(shownBy(after, "JXL")), int(Shown::AsItIs));
        EXPECT_EQ(int(shownBy(after, ".XM")), int(Shown::SoundIcon));
        EXPECT_EQ(int(shownBy(after, "kar")), int(Shown::FilmIcon));
        EXPECT_EQ(int(shownBy(before, "kar")), int(Shown::PictureIcon));
        EXPECT_EQ(int(shownBy(after, "axm")), int(Shown::PictureIcon));
    }
}

}  // namespace
}  // namespace gal::test
