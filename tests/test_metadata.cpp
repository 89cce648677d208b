// What a picture's metadata tells the site, read from pictures whose metadata exiv2 itself
// wrote: the caption from its sources in their order and encodings, the makers'
// placeholders passed over, the dates with and without their offsets, the camera line;
// damaged and oversized blocks; and in a built site, the folder lists and the site's data,
// text from files kept as text, and nothing of positions, serial numbers or owners.
#include "generation/folder_data.h"
#include "generation/html_escape.h"
#include "generation/metadata.h"
#include "tests/pictures.h"
#include "tests/site_fixture.h"
#include "tests/tagged_pictures.h"
#include "tests/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace gal::test {
namespace {

using metadata::Metadata;

// Writes small pictures with chosen tags, reads them back through metadata::read and compares the
// caption, date, title and camera line. The later tests go further: they run a whole build through
// SiteFixture and parse the scripts it left in the output folder as JSON. A picture has to be on
// disk before its tags can be written, and damage is applied to the finished bytes, so that one
// known spot is wrong. For a build, the entries and the output folder come first, then the build,
// then the checks.
QString tagged(const QTemporaryDir &dir, const QString &name, const Tags &tags)
{
    const QString path = dir.path() + u'/' + name;
    // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and so
    // compile only in functions returning void. After a failure here the path is still returned
    // and the caller's own check fails too.
    EXPECT_TRUE(writePicture(path, {64, 48}));
    EXPECT_TRUE(writeTags(path, tags)) << name.toStdString();
    return path;
}

// One case of the caption table: the tags go into a new picture, the caption is what must be read
// back, and what is printed when the two differ. An empty caption means that none may be found.
struct CaptionRow {
    const char *what;
    Tags tags;
    QString caption;
};

// The first five rows form a chain in which each source is put beside the next weaker one: XMP,
// IPTC, ImageDescription, XPComment, XPTitle. A change of the order breaks at least one of them.
TEST(Metadata, TheCaptionComesFromItsFirstSourceInOrderAndEveryEncodingIsDecoded)
{
    QTemporaryDir dir;
    // The accented letter takes two bytes in UTF-8, so a reader that took the bytes for Latin-1
    // would give two characters for it. The same bytes serve the EXIF, IPTC and XMP rows.
    const QByteArray utf8 = QStringLiteral("Lago di Braies, all'alba \u00E8 blu").toUtf8();
    // The Latin-1 row's length of 14 counts the 13 letters and the literal's own zero, and one
    // more zero is added; the caption must show neither. The IPTC rows differ by the envelope: ESC
    // % G announces UTF-8, and without it a lone E9 byte has to come out as an accented e.
    const CaptionRow rows[] = {
        {"XMP before all",
         {{"Xmp.dc.description", "lang=\"x-default\" Dal XMP"},
          {"Iptc.Application2.Caption", "Da IPTC"},
          {"Exif.Image.ImageDescription", "Da EXIF"}},
         "Dal XMP"},
        {"IPTC before EXIF",
         {{"Iptc.Application2.Caption", "Da IPTC"},
          {"Exif.Image.ImageDescription", "Da EXIF"},
          {"Exif.Image.XPComment#bytes", ucs2("Da XP")}},
         "Da IPTC"},
        {"EXIF before XPComment",
         {{"Exif.Image.ImageDescription", "Da EXIF"}, {"Exif.Image.XPComment#bytes", ucs2("Da XP")}},
         "Da EXIF"},
        {"XPComment before XPTitle",
         {{"Exif.Image.XPComment#bytes", ucs2("Commento")}, {"Exif.Image.XPTitle#bytes", ucs2("Titolo XP")}},
         "Commento"},
        {"XPTitle last", {{"Exif.Image.XPTitle#bytes", ucs2("Titolo XP")}}, "Titolo XP"},
        {"a placeholder passes to the next source",
         {{"Exif.Image.ImageDescription", "OLYMPUS DIGITAL CAMERA"}, {"Exif.Image.XPComment#bytes", ucs2("Il vero")}},
         "Il vero"},
        {"blanks are no caption", {{"Exif.Image.ImageDescription", "                "}}, ""},
        {"SONY DSC is no caption", {{"Exif.Image.ImageDescription", "SONY DSC  "}}, ""},
        {"EXIF in UTF-8", {{"Exif.Image.ImageDescription#bytes", utf8 + '\0'}}, QString::fromUtf8(utf8)},
        {"EXIF in Latin-1",
         {{"Exif.Image.ImageDescription#bytes", QByteArray("Citt\xE0 vecchia", 14) + '\0'}},
         QStringLiteral("Citt\u00E0 vecchia")},
        {"XP in UCS-2 beyond Latin-1",
         {{"Exif.Image.XPComment#bytes", ucs2(QStringLiteral("\u0141\u00F3d\u017A \u20AC"))}},
         QStringLiteral("\u0141\u00F3d\u017A \u20AC")},
        {"IPTC in UTF-8 by its envelope",
         {{"Iptc.Envelope.CharacterSet", "\x1b%G"}, {"Iptc.Application2.Caption", utf8}},
         QString::fromUtf8(utf8)},
        {"IPTC in Latin-1",
         {{"Iptc.Application2.Caption", QByteArray("Perch\xE9 no")}},
         QStringLiteral("Perch\u00E9 no")},
        {"XMP in UTF-8", {{"Xmp.dc.description", utf8}}, QString::fromUtf8(utf8)},
    };
    // The number goes into the file name, c1.jpg, c2.jpg and so on, so no row can read tags left
    // behind by the row before it.
    int n = 0;
    for (const CaptionRow &row : rows) {
        const QString path = tagged(dir, QStringLiteral("c%1.jpg").arg(++n), row.tags);
        EXPECT_EQ(metadata::read(path).caption, row.caption) << row.what;
    }
}

// The expected dates are the camera's local time in ISO form, with the offset appended when there
// is one. Without it nothing is appended, so a reader of the site cannot mistake an unknown zone
// for a known one.
TEST(Metadata, DatesCarryTheirOffsetWhereKnownAndNeverComeFromElsewhere)
{
    QTemporaryDir dir;
    // The first row also carries a digitized date a day later, which must lose to the date taken.
    // In the third, 23:59 with -05:00 stays on 31 December; a conversion to UTC would move it to
    // 04:59 on 1 January. The zeros and the blanks must give an empty date and not a made-up one.
    const struct {
        const char *what;
        Tags tags;
        QString date;
    } rows[] = {
        {"taken, with its offset",
         {{"Exif.Photo.DateTimeOriginal", "2024:07:03 10:28:05"},
          {"Exif.Photo.OffsetTimeOriginal", "+02:00"},
          {"Exif.Photo.DateTimeDigitized", "2024:07:04 11:00:00"}},
         "2024-07-03T10:28:05+02:00"},
        {"taken, without an offset", {{"Exif.Photo.DateTimeOriginal", "2024:07:03 10:28:05"}}, "2024-07-03T10:28:05"},
        {"created, when the date taken is missing",
         {{"Exif.Photo.DateTimeDigitized", "2023:12:31 23:59:00"}, {"Exif.Photo.OffsetTimeDigitized", "-05:00"}},
         "2023-12-31T23:59:00-05:00"},
        {"a camera without a clock", {{"Exif.Photo.DateTimeOriginal", "0000:00:00 00:00:00"}}, ""},
        {"blanks", {{"Exif.Photo.DateTimeOriginal", "    :  :     :  :  "}}, ""},
        {"XMP's date taken", {{"Xmp.exif.DateTimeOriginal", "2022-05-01T08:15:00+01:00"}}, "2022-05-01T08:15:00+01:00"},
        // The time of the file changes with every copy; it is no date taken.
        {"no date at all", {{"Exif.Image.Make", "Canon"}, {"Exif.Image.DateTime", "2020:01:01 00:00:00"}}, ""},
    };
    int n = 0;
    for (const auto &row : rows) {
        const QString path = tagged(dir, QStringLiteral("d%1.jpg").arg(++n), row.tags);
        EXPECT_EQ(metadata::read(path).date, row.date) << row.what;
    }
}

TEST(Metadata, TitleAndCameraLineWithoutSerialsPositionsOrOwners)
{
    QTemporaryDir dir;
    // The model already begins with the make, so "Canon" must appear once in the camera line. The
    // tags also hold a serial number, an owner and a position, which the search at the end of the
    // test looks for.
    const QString path = tagged(dir, "camera.jpg",
                                {{"Exif.Image.Make", "Canon"},
                                 {"Exif.Image.Model", "Canon EOS R6"},
                                 {"Exif.Photo.LensModel", "RF24-105mm F4 L IS USM"},
                                 {"Exif.Photo.ExposureTime", "1/250"},
                                 {"Exif.Photo.FNumber", "8/1"},
                                 {"Exif.Photo.ISOSpeedRatings", "100"},
                                 {"Exif.Photo.FocalLength", "24/1"},
                                 {"Exif.Photo.BodySerialNumber", "SERIALE0042"},
                                 {"Exif.Photo.CameraOwnerName", "Proprietaria Segreta"},
                                 {"Exif.GPSInfo.GPSLatitude", "46/1 41/1 5/1"},
                                 {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                                 {"Iptc.Application2.ObjectName", "Titolo IPTC"},
                                 {"Xmp.dc.title", "lang=\"x-default\" Titolo XMP"}});
    const Metadata m = metadata::read(path);
    // Fractions are worked out where that reads better: 8/1 becomes f/8 and 24/1 becomes 24 mm,
    // while 1/250 stays a fraction of a second.
    EXPECT_EQ(m.camera,
              QStringLiteral("Canon EOS R6 \u00B7 RF24-105mm F4 L IS USM \u00B7 1/250 s \u00B7 f/8 \u00B7 ISO 100 "
                             "\u00B7 24 mm"));
    // Both titles are in the file and XMP's wins. The second picture has IPTC's alone, which is
    // then used.
    EXPECT_EQ(m.title, "Titolo XMP");
    // Here the model lacks the make, so the make's first word is put before it: "NIKON
    // CORPORATION" and "D750" give "NIKON D750". An exposure of 2/1 reads 2 s and 28/10 reads
    // f/2.8. The lens, ISO and focal length are missing, and their separators must go with them.
    const QString nikon = tagged(dir, "nikon.jpg",
                                 {{"Exif.Image.Make", "NIKON CORPORATION"},
                                  {"Exif.Image.Model", "D750"},
                                  {"Exif.Photo.ExposureTime", "2/1"},
                                  {"Exif.Photo.FNumber", "28/10"},
                                  {"Iptc.Application2.ObjectName", "Titolo IPTC"}});
    EXPECT_EQ(metadata::read(nikon).camera, QStringLiteral("NIKON D750 \u00B7 2 s \u00B7 f/2.8"));
    EXPECT_EQ(metadata::read(nikon).title, "Titolo IPTC");
    // All the facts of a file, as the site carries them, name none of those.
    const QByteArray fields = folderdata::fields({"camera.jpg", "viaggio", "foto", m});
    // 46 is the latitude's degrees. None of the values allowed in the fields contains these two
    // digits, so finding them would mean that the position got through.
    for (const char *secret : {"SERIALE0042", "Proprietaria", "46", "GPS"})
        EXPECT_FALSE(fields.contains(secret)) << secret;
}

// A picture whose metadata is damaged or enormous still reads, without a crash, a hang or
// unbounded texts.
TEST(Metadata, DamagedAndOversizedBlocksGiveWhatCanBeReadOrNothing)
{
    QTemporaryDir dir;
    // The two texts come to 65000 bytes, close to the 65533 that one JPEG segment can hold. Much
    // longer values would no longer fit in a single EXIF block.
    const QString huge =
        tagged(dir, "huge.jpg",
               {{"Exif.Image.ImageDescription", QByteArray(60000, 'a')}, {"Exif.Image.Model", QByteArray(5000, 'm')}});
    const Metadata m = metadata::read(huge);
    // Equality checks both sides: a longer caption would show that the limit is not kept, a
    // shorter one that more was cut than needed.
    EXPECT_EQ(m.caption.size(), metadata::maxText);
    EXPECT_LE(m.camera.size(), 100);

    const QString good =
        tagged(dir, "good.jpg",
               {{"Exif.Image.ImageDescription", "Buona"}, {"Exif.Photo.DateTimeOriginal", "2024:07:03 10:28:05"}});
    const QByteArray bytes = readFile(good);
    // The length 6 is given because the two zero bytes would otherwise end the text after "Exif".
    // The result points just past that marker, at the TIFF header, from which the offsets inside
    // the block are counted.
    const qsizetype tiff = bytes.indexOf(QByteArray("Exif\0\0", 6)) + 6;
    // Without the marker indexOf gives -1 and the sum is 5, so this stops the test before bytes at
    // a wrong place are overwritten.
    ASSERT_GT(tiff, 6);
    struct Damage {
        const char *what;
        QByteArray bytes;
    };
    // Each damage starts from its own copy of the good bytes, so a failure has one cause. Bytes 4
    // to 7 of the TIFF header hold the offset of the first directory; the value written is far
    // beyond this small file in either byte order.
    QByteArray badOffset = bytes;
    badOffset.replace(tiff + 4, 4, QByteArray("\x7F\xFF\xFF\xF0", 4));  // the first IFD far past the end
    // The first directory follows the eight-byte header and begins with its two-byte entry count.
    // FF FF reads as 65535 in both byte orders, and as two bytes replace two, nothing after them
    // moves.
    QByteArray badCount = bytes;
    badCount.replace(tiff + 8, 2, QByteArray("\xFF\xFF", 2));  // 65535 entries in a few bytes
    // The first case keeps 20 bytes from the TIFF header on: the header's 8, the count's 2 and 10
    // of the first entry's 12, so the cut falls inside an entry.
    const Damage damages[] = {
        {"cut inside its EXIF block", bytes.left(tiff + 20)},
        {"the first directory past the end", badOffset},
        {"a directory of more entries than bytes", badCount},
        {"no picture at all", QByteArray(5000, '\x55')},
        {"empty", QByteArray()},
    };
    for (const Damage &d : damages) {
        const QString path = dir.path() + "/damaged.jpg";
        writeFile(path, d.bytes);
        const Metadata read = metadata::read(path);
        // Losing the caption is accepted, and so is saving it whole. What fails is a third text,
        // made from bytes that lie outside the caption.
        EXPECT_TRUE(read.caption.isEmpty() || read.caption == u"Buona") << d.what;
    }
    // A path with no file behind it must give an empty result, like a picture without metadata, so
    // callers need no separate check.
    EXPECT_TRUE(metadata::read(dir.path() + "/missing.jpg").isEmpty());
}

// Gives the object that a written script assigns to its variable. The start is compared too, as
// the variable's name is part of what the script offers to others. On failure an empty object
// comes back, so the caller's checks fail as well instead of crashing.
QJsonObject scriptObject(const QString &path, const char *start)
{
    QByteArray text = readFile(path);
    EXPECT_TRUE(text.startsWith(start)) << path.toStdString();
    // Cuts from the first opening brace to the last closing one, because the assignment around
    // them is JavaScript and not JSON. Nested objects stay whole, since their braces lie between
    // these two.
    text = text.mid(text.indexOf('{'), text.lastIndexOf('}') - text.indexOf('{') + 1);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    EXPECT_FALSE(doc.isNull()) << error.errorString().toStdString();
    return doc.object();
}

// A picture whose metadata is damaged still gets its copy, its images and its page.
TEST(Metadata, APictureWithDamagedMetadataIsBuiltAsAnyOther)
{
    SiteFixture s;
    // Questions that get no answer of their own are answered No, for example the offer to show the
    // page that was created.
    s.f.fakes.messages.defaultAnswer = false;
    const QString path = s.root() + "/foto/rotta.jpg";
    QDir().mkpath(s.root() + "/foto");
    ASSERT_TRUE(writePicture(path, {800, 600}));
    ASSERT_TRUE(
        writeTags(path, {{"Exif.Image.ImageDescription", "Rotta"}, {"Exif.Image.Model", QByteArray(3000, 'm')}}));
    QByteArray bytes = readFile(path);
    const qsizetype tiff = bytes.indexOf(QByteArray("Exif\0\0", 6)) + 6;
    ASSERT_GT(tiff, 6);
    // The same damage as in the reading test: the directory's entry count, eight bytes into the
    // TIFF block, is overwritten. The pixels that follow the block are untouched, so the picture
    // itself can still be decoded.
    bytes.replace(tiff + 8, 2, QByteArray("\xFF\xFF", 2));  // 65535 entries in a few bytes
    writeFile(path, bytes);
    s.addEntry(path);
    const QString out = s.root() + "/Sito/";
    QDir().mkpath(out);
    s.build(out + "index.htm");
    for (const char *file : {"dir_0001/img_001.jpg", "dir_0001/img_001_anteprima.jpg", "dir_0001/img_001.htm"})
        EXPECT_TRUE(QFileInfo::exists(out + QString::fromLatin1(file))) << file;
    // The file's name does not come from its metadata and the preview is made from its pixels, so
    // both must be listed although the EXIF block cannot be relied on.
    const QJsonObject list = scriptObject(out + "dir_0001/immagini.js", "var IMMAGINI = {");
    EXPECT_EQ(list.value("1").toObject().value("nome").toString(), "rotta.jpg");
    EXPECT_TRUE(list.value("1").toObject().contains("anteprima"));
}

TEST(Metadata, ScriptStringsCannotCloseTheScriptOrOpenMarkup)
{
    EXPECT_EQ(scriptString(QStringLiteral("</script><b>\"a\" & b\\\n")),
              "\"\\u003c/script\\u003e\\u003cb\\u003e\\\"a\\\" \\u0026 b\\\\\\u000a\"");
    // Letters and emoji stay as they are in UTF-8. U+2028 is escaped because older JavaScript
    // takes it for a line end, which would break the string in two.
    EXPECT_EQ(scriptString(QStringLiteral("\u00E8 \U0001F600 \u2028")), "\"\u00E8 \U0001F600 \\u2028\"");
    // A comment opener inside a script changes how HTML parsers look for the script's end, so its
    // bracket has to be escaped like that of a tag.
    const QByteArray odd = scriptString(QStringLiteral("<!-- x"));
    EXPECT_FALSE(odd.contains('<'));
}

// A build over two folders: each file's facts in its folder's list, the albums' summaries
// beside the page, text with markup kept as text, nothing private anywhere but in the
// copies (which are the user's files as they are), and a rebuild that reads nothing again.
TEST(Metadata, TheSiteTellsEachFileAndAlbumAndKeepsPrivateDataOut)
{
    SiteFixture s;
    s.f.fakes.messages.defaultAnswer = false;
    QTemporaryDir pictures;
    const QString dolomiti = s.root() + "/Dolomiti/", famiglia = s.root() + "/Famiglia <i>& co/";
    QDir().mkpath(dolomiti);
    QDir().mkpath(famiglia);
    const Tags secret = {{"Exif.GPSInfo.GPSLatitude", "46/1 41/1 5/1"},
                         {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                         {"Exif.Photo.BodySerialNumber", "SERIALE0042"},
                         {"Exif.Photo.CameraOwnerName", "Proprietaria Segreta"},
                         {"Exif.Image.Artist", "Proprietaria Segreta"}};
    // The tags are taken by value because the private ones are appended to them. A failed ASSERT
    // leaves just this lambda: the picture is then missing from the list and the checks on the
    // numbered entries fail later.
    const auto picture = [&](const QString &path, Tags tags, const Picture &size = {800, 600}) {
        ASSERT_TRUE(writePicture(path, size));
        tags.insert(tags.end(), secret.begin(), secret.end());
        ASSERT_TRUE(writeTags(path, tags));
        s.addEntry(path);
    };
    picture(famiglia + "IMG_0001.JPG",
            {{"Exif.Photo.DateTimeOriginal", "2024:07:07 18:00:00"},
             {"Xmp.dc.description", "<script>alert(1)</script> & \"amici\""}});
    picture(dolomiti + "Lago di Braies.jpeg",
            {{"Exif.Photo.DateTimeOriginal", "2024:07:03 10:28:00"},
             {"Exif.Photo.OffsetTimeOriginal", "+02:00"},
             {"Exif.Image.Model", "Canon EOS R6"},
             {"Exif.Image.ImageDescription", "Il lago all'alba"}});
    s.addFile("Dolomiti/diario.pdf", "%PDF-1.4\n%%EOF\n");
    picture(dolomiti + "cima.jpg", {{"Exif.Photo.DateTimeOriginal", "2024:07:05 09:00:00"}});
    const QString out = s.root() + "/Sito/";
    QDir().mkpath(out);
    // Four entries at three to a folder: the family picture, the lake and the PDF fill dir_0001,
    // and cima.jpg goes alone into the second. The order is that of the calls above, not that of
    // the dates.
    s.setBox(TextBox::txtMAX_N_FILES, "3");
    s.build(out + "index.htm");

    const QJsonObject first = scriptObject(out + "dir_0001/immagini.js", "var IMMAGINI = {");
    ASSERT_EQ(first.keys(), (QStringList{"1", "2", "3"}));
    const QJsonObject one = first.value("1").toObject(), two = first.value("2").toObject();
    EXPECT_EQ(one.value("nome").toString(), "IMG_0001.JPG");
    EXPECT_EQ(one.value("cartella").toString(), "Famiglia <i>& co");
    EXPECT_EQ(one.value("tipo").toString(), "foto");
    EXPECT_EQ(one.value("didascalia").toString(), "<script>alert(1)</script> & \"amici\"");
    EXPECT_EQ(one.value("data").toString(), "2024-07-07T18:00:00");
    EXPECT_TRUE(one.contains("anteprima"));
    EXPECT_EQ(two.value("nome").toString(), "Lago di Braies.jpeg");
    EXPECT_EQ(two.value("data").toString(), "2024-07-03T10:28:00+02:00");
    EXPECT_EQ(two.value("fotocamera").toString(), "Canon EOS R6");
    EXPECT_EQ(first.value("3").toObject().value("tipo").toString(), "documento");
    EXPECT_FALSE(first.value("3").toObject().contains("anteprima"));
    EXPECT_FALSE(first.value("3").toObject().contains("data")) << "fields without a value are left out";
    // The markup of a caption and of a folder's name is text inside a string of the script.
    const QByteArray list = readFile(out + "dir_0001/immagini.js");
    // The parsed values above do contain the markup, so its absence from the raw text shows that
    // it was escaped and not dropped.
    EXPECT_FALSE(list.contains("<")) << list.toStdString();

    const QJsonObject albums = scriptObject(out + "album.js", "var ALBUM = {");
    ASSERT_EQ(albums.keys(), (QStringList{"1", "2"}));
    const QJsonObject a1 = albums.value("1").toObject(), a2 = albums.value("2").toObject();
    EXPECT_EQ(a1.value("copertina").toArray().at(0).toString(), "dir_0001/img_001_anteprima.jpg");
    // The folders are named in the order in which their files appear, not by the alphabet.
    // Dolomiti is in both albums, because the cut after three files divides it.
    EXPECT_EQ(a1.value("cartelle").toVariant(), (QVariantList{"Famiglia <i>& co", "Dolomiti"}));
    EXPECT_EQ(a1.value("file").toInt(), 3);
    // The earliest and the latest day, although the list has the later picture first. The PDF has
    // no date and must not disturb the range.
    EXPECT_EQ(a1.value("date").toVariant(), (QVariantList{"2024-07-03", "2024-07-07"}));
    EXPECT_EQ(a2.value("cartelle").toVariant(), (QVariantList{"Dolomiti"}));
    EXPECT_EQ(a2.value("file").toInt(), 1);

    // Nothing private in any file the build wrote; the copies are the user's files.
    int looked = 0;
    for (QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = it.next();
        // Skips copies such as img_001.jpg. Previews are still searched, since an underscore and
        // not a dot follows their digits, and so are the pages, which match the pattern but end in
        // .htm.
        if (QRegularExpression(R"(/img_\d{3}\.[^./_]+$)").match(file).hasMatch() && !file.endsWith(".htm"))
            continue;
        ++looked;
        const QByteArray bytes = readFile(file);
        for (const char *secretText : {"SERIALE0042", "Proprietaria", "GPS"})
            EXPECT_FALSE(bytes.contains(secretText)) << file.toStdString() << ": " << secretText;
    }
    // Without this count the loop would also pass on an empty output folder, or with a pattern
    // that skips too much.
    EXPECT_GT(looked, 10);

    // A rebuild of the unchanged files takes their metadata from the cache.
    const qint64 spent = metadata::readingNanoseconds();
    s.build(out + "index.htm");
    EXPECT_EQ(metadata::readingNanoseconds(), spent) << "a rebuild read metadata again";
    EXPECT_EQ(scriptObject(out + "dir_0001/immagini.js", "var IMMAGINI = {"), first);
}

}  // namespace
}  // namespace gal::test
