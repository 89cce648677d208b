// The rules of an album site, each in a table of its own: the names of its folders and
// files in both cases, the copy's extension, the markers of the templates, the output
// name, the links and texts written into pages, and the failures as messages tell them.
#include "generation/album_naming.h"
#include "generation/build_command.h"
#include "generation/html_escape.h"
#include "generation/line_markers.h"
#include "platform/fs_error.h"
#include "platform/native_path.h"
#include "tests/test_support.h"

#include <cerrno>
#include <functional>

namespace gal::test {
namespace {

// Each row calls one naming function twice, with upper true and then false, and compares whole
// strings. The fixed parts follow the case along with the extension: copyName(3, "Jpg", up) gives
// IMG_003.JPG or img_003.jpg, whatever case the extension came in.
TEST(AlbumNames, EachNameInBothCases)
{
    const struct {
        const char *what;
        // A std::function lets functions with different parameters share one table: each lambda
        // fixes the number or extension and leaves only the case open.
        std::function<QString(bool upper)> name;
        QString upper;
        QString lower;
    } names[] = {
        {"album folder", [](bool up) { return naming::albumFolder(12, up); }, "DIR_0012", "dir_0012"},
        {"the last album folder", [](bool up) { return naming::albumFolder(naming::maxFolder, up); }, "DIR_9999",
         "dir_9999"},
        {"copy, its extension in the case", [](bool up) { return naming::copyName(3, "Jpg", up); }, "IMG_003.JPG",
         "img_003.jpg"},
        {"copy at the last position", [](bool up) { return naming::copyName(naming::maxPosition, "mp3", up); },
         "IMG_999.MP3", "img_999.mp3"},
        {"picture page", [](bool up) { return naming::picturePage(1, up); }, "IMG_001.HTM", "img_001.htm"},
        {"menu page", [](bool up) { return naming::menuPage(up); }, "MENU.HTM", "menu.htm"},
        {"preview", [](bool up) { return naming::previewImage(12, up); }, "IMG_012_ANTEPRIMA.JPG",
         "img_012_anteprima.jpg"},
        {"screen image", [](bool up) { return naming::screenImage(12, up); }, "IMG_012_SCHERMO.JPG",
         "img_012_schermo.jpg"},
        {"web version of a film", [](bool up) { return naming::webVideo(12, up); }, "IMG_012_WEB.MP4",
         "img_012_web.mp4"},
        {"web version of a sound", [](bool up) { return naming::webAudio(12, up); }, "IMG_012_WEB.M4A",
         "img_012_web.m4a"},
        {"the folder's list of web images", [](bool up) { return naming::imagesData(up); }, "IMMAGINI.JS",
         "immagini.js"},
        {"cell background", [](bool up) { return naming::cellBackground(up); }, "PULSANTE.JPG", "pulsante.jpg"},
        {"cell link to a folder's menu", [](bool up) { return naming::cellTarget(3, up); }, "DIR_0003/MENU.HTM",
         "dir_0003/menu.htm"},
        {"index page", [](bool up) { return naming::indexPage(up); }, "INDEX.HTM", "index.htm"},
        {"link back to the index", [](bool up) { return naming::indexLink(up); }, "../INDEX.HTM", "../index.htm"},
        {"link to another folder's menu", [](bool up) { return naming::folderMenuLink(2, up); }, "../DIR_0002/MENU.HTM",
         "../dir_0002/menu.htm"},
        // The resource set lists the folder of the picture-page templates in mixed case; the
        // lookup tries the name in the chosen case first.
        {"picture-page template", [](bool up) { return naming::picturePageTemplate(5, up); },
         "GALVENTORIUM_DEFAULT/dir_0001/IMG_005.HTM", "GALVENTORIUM_DEFAULT/dir_0001/img_005.htm"},
    };
    // EXPECT_EQ doesn't stop the test, so a wrong row still lets the later ones run; the row's
    // text is what tells them apart in the output.
    for (const auto &n : names) {
        EXPECT_EQ(n.name(true), n.upper) << n.what;
        EXPECT_EQ(n.name(false), n.lower) << n.what;
    }
}

// Short numbers are padded with zeros on the left and long ones keep only their last digits: 12345
// gives 2345 and 345. Names therefore repeat beyond the range, as 0 and 1000 both give 000 with
// three digits. Code that needs distinct names has to keep its numbers within naming::maxFolder
// and naming::maxPosition.
TEST(AlbumNames, NumbersAreCutToTheirDigits)
{
    const struct {
        int number;
        QString four;
        QString three;
    } cases[] = {
        {0, "0000", "000"}, {7, "0007", "007"}, {999, "0999", "999"}, {1000, "1000", "000"}, {12345, "2345", "345"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(naming::fourDigits(c.number), c.four) << c.number;
        EXPECT_EQ(naming::threeDigits(c.number), c.three) << c.number;
    }
}

TEST(AlbumNames, TheResourcesOfAFolderAndOfThePage)
{
    // QStringList equality takes in order, case and count, so adding, moving or recasing a
    // resource means changing the list here too. Neither of these two functions takes a case
    // argument.
    EXPECT_EQ(naming::folderImages(),
              (QStringList{"puls_sx3.jpg", "puls_su3.jpg", "puls_dx3.jpg", "sfondo_1.gif", "sfondo_2.gif"}));
    // Upper and lower case are mixed in this list and have to match exactly. Both sfondo_1.gif and
    // sfondo_2.gif stand in the folder list as well.
    EXPECT_EQ(naming::pageResources(),
              (QStringList{"INTESTAZ.HTM", "INTEST_2.HTM", "PIEDE.HTM", "PIEDE_2.HTM", "diaposit.jpg", "film-1a.jpg",
                           "foto-1a.jpg", "htm-1a.jpg", "music-1a.jpg", "sfondo1g.jpg", "sfondo1p.jpg", "pulsante.jpg",
                           "sfondo_1.gif", "sfondo_2.gif"}));
}

TEST(AlbumNames, CopyExtension)
{
    // The byte E9 at the end begins a UTF-8 sequence that never completes, so it can't be decoded
    // as a letter. The name is built through pathFromNative, and its last QChar stands for that
    // byte in the checks after the loop.
    const QString notUtf8 = pathFromNative(QByteArray("/foto/a.jp\xe9"));
    const struct {
        const char *why;
        QString entry;
        QString upper;
        QString lower;
    } cases[] = {
        {"the last three characters", "/foto/Mare.JPG", "JPG", "jpg"},
        {"of a longer extension too", "/foto/a.jpeg", "PEG", "peg"},
        {"blanks around the entry are not characters of it", "  /foto/a.mp3  ", "MP3", "mp3"},
        {"a name of two characters", "ab", "AB", "ab"},
        {"a short name reaches into its folder, whose / becomes _", "/foto/x", "O_X", "o_x"},
        {"letters beyond ASCII", "/foto/città.jpè", "JPÈ", "jpè"},
        {"a character beyond 16 bits is one character", "/foto/gatto.😀😀", ".😀😀", ".😀😀"},
        {"a NUL becomes _", QStringLiteral("/foto/a") + QChar(0) + QStringLiteral("bc"), "_BC", "_bc"},
    };
    // The extension is a count of three characters from the end, not a search for a dot. With
    // /foto/x the last three are o/x, and the slash turns into _, giving o_x. Characters are
    // counted as code points: .😀😀 is three of them though it takes five UTF-16 units, so cutting
    // by QString units would split a pair.
    for (const auto &c : cases) {
        EXPECT_EQ(naming::copyExtension(c.entry, true), c.upper) << c.why;
        EXPECT_EQ(naming::copyExtension(c.entry, false), c.lower) << c.why;
    }
    // A byte of a name that is not UTF-8 is one character too.
    EXPECT_EQ(naming::copyExtension(notUtf8, false), QStringLiteral("jp") + notUtf8.back());
    // In upper case only the two ASCII letters and the length are fixed; what case conversion
    // makes of the character standing for the odd byte is left open.
    EXPECT_EQ(naming::copyExtension(notUtf8, true).left(2), "JP");
    EXPECT_EQ(naming::copyExtension(notUtf8, true).size(), 3);
}

// Expected values come in the order pageNumber, previousFolder, nextFolder, image, imagePosition.
// The first four are zero-based offsets into the line, with -1 for a marker that isn't there;
// imagePosition is the number read from the image name, 0 for none. Offset 0 is a real hit, as
// when img_002.jpg opens the line, so presence must be tested against -1 and not as true or false.
TEST(TemplateMarkers, WhereEachMarkerStands)
{
    const struct {
        const char *why;
        QByteArray line;
        // This is a double because a files-per-folder value may have a fraction. With 2.5,
        // position 2 is accepted and 3 is passed over; rounding the limit up to 3 would let
        // img_003.jpg win.
        double maxPosition;
        LineMarkers expected;
    } cases[] = {
        {"no marker", "<p>una riga qualsiasi</p>", 9, {}},
        {"the page number", "<title>menu immagini - pag.1</title>", 9, {7, -1, -1, -1, 0}},
        {"in any case", "<H1>MENU IMMAGINI - PAG.1</H1>", 9, {4, -1, -1, -1, 0}},
        {"the previous folder", "<a href=\"../dir_000p/menu.htm\">&lt;</a>", 9, {-1, 9, -1, -1, 0}},
        {"the next folder, in upper case", "<A HREF=\"../DIR_000S/MENU.HTM\">", 9, {-1, -1, 9, -1, 0}},
        {"both folder links", "../dir_000p/menu.htm ../dir_000s/menu.htm", 9, {-1, 0, 21, -1, 0}},
        {"an image reference", "<img src=\"img_003.jpg\">", 9, {-1, -1, -1, 10, 3}},
        {"an image reference in upper case", "<IMG SRC=\"IMG_003.JPG\">", 9, {-1, -1, -1, 10, 3}},
        {"the highest position of the folder wins", "img_002.jpg img_007.jpg img_005.jpg", 9, {-1, -1, -1, 12, 7}},
        {"positions past the folder's files are passed over", "img_002.jpg img_012.jpg", 9, {-1, -1, -1, 0, 2}},
        {"the same position: its first place", "img_004.jpg img_004.jpg", 9, {-1, -1, -1, 0, 4}},
        {"up to the fraction of a files-per-folder value", "img_002.jpg img_003.jpg", 2.5, {-1, -1, -1, 0, 2}},
        {"position 000 is none", "<img src=\"img_000.jpg\">", 9, {}},
        {"two digits are none", "<img src=\"img_01.jpg\">", 9, {}},
        {"another extension is none", "<img src=\"img_001.gif\">", 9, {}},
        {"the page number and an image on one line", "menu immagini - pag.1 img_001.jpg", 9, {0, -1, -1, 22, 1}},
    };
    for (const auto &c : cases) {
        // When several images qualify, the offset and the position belong to the same reference:
        // in img_002.jpg img_007.jpg img_005.jpg the winner is 7, which starts at 12 after eleven
        // characters and a blank. A repeated position doesn't replace the earlier hit, so two
        // img_004.jpg give offset 0.
        const LineMarkers m = findMarkers(c.line, c.maxPosition);
        EXPECT_EQ(m.pageNumber, c.expected.pageNumber) << c.why;
        EXPECT_EQ(m.previousFolder, c.expected.previousFolder) << c.why;
        EXPECT_EQ(m.nextFolder, c.expected.nextFolder) << c.why;
        EXPECT_EQ(m.image, c.expected.image) << c.why;
        EXPECT_EQ(m.imagePosition, c.expected.imagePosition) << c.why;
        // There is no column for any(): the expected answer is computed from the row's own
        // LineMarkers.
        EXPECT_EQ(m.any(), c.expected.any()) << c.why;
    }
}

// The box is trimmed, then split after its last slash. The folder keeps its case while the name
// takes the chosen one. The page name is cut at the first dot of the name, not the last:
// foto.estate.html becomes foto.htm. Splitting comes before looking for the dot, or /a.b/pagina
// would be cut inside its folder.
TEST(OutputName, FolderNameAndPageFromTheBox)
{
    const struct {
        const char *why;
        QString box;
        bool upper;
        OutputName expected;
    } cases[] = {
        {"blanks around, the name in the case",
         "  /Album/Foto.Estate.HTML ",
         false,
         {"/Album/", "foto.estate.html", "foto.htm"}},
        {"in upper case; the folder as typed",
         "/Album/Foto.Estate.HTML",
         true,
         {"/Album/", "FOTO.ESTATE.HTML", "FOTO.HTM"}},
        {"a name without a dot", "/sito/indice", false, {"/sito/", "indice", "indice.htm"}},
        {"no folder", "Index.Html", false, {"", "index.html", "index.htm"}},
        {"a folder alone", "/sito/", true, {"/sito/", "", ".HTM"}},
        {"a relative folder", "sito/Pagina.htm", false, {"sito/", "pagina.htm", "pagina.htm"}},
        {"letters beyond ASCII", "/Città/Città.htm", true, {"/Città/", "CITTÀ.HTM", "CITTÀ.HTM"}},
        {"a dot in the folder is not the name's", "/a.b/pagina", false, {"/a.b/", "pagina", "pagina.htm"}},
    };
    for (const auto &c : cases) {
        // An empty name is not refused here: /sito/ yields an empty Nome_Output and a Nome_Pagina
        // of just the extension, .HTM.
        const OutputName out = outputName(c.box, c.upper);
        EXPECT_EQ(out.Path_Output, c.expected.Path_Output) << c.why;
        EXPECT_EQ(out.Nome_Output, c.expected.Nome_Output) << c.why;
        EXPECT_EQ(out.Nome_Pagina, c.expected.Nome_Pagina) << c.why;
    }
}

// Encoding works on bytes, not characters, so à becomes the two escapes %C3%A0. The slash stays,
// since targets are paths with folders. A percent sign is itself encoded as %25, so a target must
// pass through linkTarget once only: a second pass would turn %20 into %2520.
TEST(PageText, LinkTargetsArePercentEncodedBytes)
{
    const struct {
        const char *why;
        QString target;
        QByteArray link;
    } cases[] = {
        {"an ordinary name as it is", "dir_0001/img_001.jpg", "dir_0001/img_001.jpg"},
        {"letters, digits and - . _ ~ / as they are", "aZ09-._~/", "aZ09-._~/"},
        {"what would change the URL", "a b#c?d%e&f.jpg", "a%20b%23c%3Fd%25e%26f.jpg"},
        {"what would end the attribute or the tag", "a\"b'c<d>e.jpg", "a%22b%27c%3Cd%3Ee.jpg"},
        {"a colon would make a scheme", "c:foto.jpg", "c%3Afoto.jpg"},
        {"a backslash and a plus", "a\\b+c.jpg", "a%5Cb%2Bc.jpg"},
        {"UTF-8 bytes, upper-case digits", "città.jpg", "citt%C3%A0.jpg"},
        {"a character beyond 16 bits", "😀.jpg", "%F0%9F%98%80.jpg"},
        {"a byte that is not UTF-8, as the name on disk has it", pathFromNative(QByteArray("citt\xe0.jpg")),
         "citt%E0.jpg"},
        {"control characters", QStringLiteral("a\tb\nc"), "a%09b%0Ac"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(linkTarget(c.target), c.link) << c.why;
}

// Unlike linkTarget, which keeps an undecodable byte as %E0 so that the link still matches the
// name on disk, visibleText replaces it with U+FFFD, the bytes EF BF BD, and the output stays
// valid UTF-8. The ampersand has to be replaced before or together with the other characters; done
// last, it would turn &lt; into &amp;lt;.
TEST(PageText, VisibleTextIsEscapedUtf8)
{
    const struct {
        const char *why;
        QString text;
        QByteArray shown;
    } cases[] = {
        {"an ordinary name as it is", "canto.wav", "canto.wav"},
        {"markup", "<b>a&b</b> \"c\"", "&lt;b&gt;a&amp;b&lt;/b&gt; &quot;c&quot;"},
        {"an apostrophe stays", "l'alba.jpg", "l'alba.jpg"},
        {"an entity is escaped, not kept", "&amp;.wav", "&amp;amp;.wav"},
        {"letters beyond ASCII as UTF-8", "città.wav", "citt\xc3\xa0.wav"},
        {"a byte that is not UTF-8 shows as U+FFFD", pathFromNative(QByteArray("citt\xe0.wav")),
         "citt\xef\xbf\xbd.wav"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(visibleText(c.text), c.shown) << c.why;
}

// The text is the number, " - " and the description, with a blank in front of a number that isn't
// negative. A number with no description of its own, such as 99, still counts as a failure and
// reads Errore sconosciuto.
TEST(Failures, NumbersDescriptionsAndTheirText)
{
    const struct {
        int number;
        QString text;
    } table[] = {
        {err::Interrupted, " 18 - Copia interrotta"},
        {err::FileNotFound, " 53 - File non trovato"},
        {err::DeviceIO, " 57 - Errore di I/O sul dispositivo"},
        {err::FileExists, " 58 - File gia' esistente"},
        {err::DiskFull, " 61 - Disco pieno"},
        {err::PastEnd, " 62 - Lettura oltre la fine del file"},
        {err::PermissionDenied, " 70 - Permesso negato"},
        {err::PathFileAccess, " 75 - Errore di accesso al percorso/file"},
        {err::PathNotFound, " 76 - Percorso non trovato"},
        {99, " 99 - Errore sconosciuto"},
    };
    for (const auto &t : table) {
        EXPECT_EQ(errText(fsError(t.number)), t.text);
        EXPECT_TRUE(fsError(t.number).failed()) << t.number;
    }
    // Zero is the number for success, which is why the errno table below maps 0 to 0.
    EXPECT_FALSE(fsError(0).failed());
    // The error is built by hand here, so errText is seen to print the description it is given
    // instead of looking one up by number.
    EXPECT_EQ(errText({-5, "x"}), "-5 - x") << "a negative number carries its sign in place of the blank";

    // Several errno values share one number, so the original errno can't be recovered from an
    // FsError: ENOSPC, EDQUOT and EFBIG all become DiskFull. EROFS goes to PathFileAccess and not
    // to PermissionDenied, where EACCES and EPERM go.
    const struct {
        int errnoValue;
        int number;
    } fromErrno[] = {
        {0, 0},
        {ENOENT, err::FileNotFound},
        {EEXIST, err::FileExists},
        {ENOTEMPTY, err::FileExists},
        {ENOSPC, err::DiskFull},
        {EDQUOT, err::DiskFull},
        {EFBIG, err::DiskFull},
        {EACCES, err::PermissionDenied},
        {EPERM, err::PermissionDenied},
        {EROFS, err::PathFileAccess},
        {ETXTBSY, err::PathFileAccess},
        {EISDIR, err::PathFileAccess},
        {ENOTDIR, err::PathNotFound},
        {EIO, err::DeviceIO},
        {ELOOP, err::DeviceIO},
    };
    for (const auto &e : fromErrno) {
        const FsError error = errorFromErrno(e.errnoValue);
        EXPECT_EQ(error.number, e.number) << e.errnoValue;
        // The description follows the mapped number and not the errno, so EACCES and EPERM read
        // the same to the user.
        EXPECT_EQ(error.description, errorDescription(e.number)) << e.errnoValue;
    }
}

}  // namespace
}  // namespace gal::test
