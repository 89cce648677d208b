// The previews and screen images of single files, the cache of earlier builds' images and
// the maker that makes them on its workers.

#include "generation/image_cache.h"
#include "generation/image_maker.h"
#include "generation/listed_files.h"
#include "generation/web_images.h"
#include "tests/pictures.h"
#include "tests/watchdog.h"
#include "tests/window_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <QThread>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <utime.h>
#include <vips/vips.h>
// After vips.h, which it needs; libvips does not include it.
#include <vips/vector.h>

namespace gal::webimages {
static void PrintTo(const Size &s, std::ostream *os) { *os << s.width << "x" << s.height; }
}  // namespace gal::webimages

namespace gal::test {
namespace {

using webimages::Made;
using webimages::Size;

// Every JPEG the program makes: of the size it says, 8-bit sRGB or grey, upright, bare.
void expectWebJpeg(const QByteArray &jpeg, const Size &size, const char *what)
{
    const Decoded d = decodeJpeg(jpeg);
    ASSERT_TRUE(d.ok) << what;
    EXPECT_EQ((Size{d.width, d.height}), size) << what;
    EXPECT_TRUE(d.srgbOrGrey) << what;
    EXPECT_FALSE(d.hasMetadata) << what;
    EXPECT_EQ(d.orientation, 1) << what;
}

TEST(WebImages, EachKindOfPictureGetsTheImagesItNeeds)
{
    QTemporaryDir dir;
    const struct Row {
        QString file;
        Picture picture;
        Size preview;
        Size screen;  // empty: the copy serves
        Size original;
    } rows[] = {
        // Shrunk by 2 while decoded, which keeps 2000 pixels: no resize needed.
        {"camera.jpg", {4000, 3000}, {360, 270}, {2000, 1500}, {4000, 3000}},
        {"large.jpg", {3000, 2000}, {360, 240}, {2048, 1365}, {3000, 2000}},
        // Small enough and upright: the browser shows the copy itself.
        {"phone.jpg", {1000, 750}, {360, 270}, {}, {1000, 750}},
        {"small.jpg", {300, 200}, {300, 200}, {}, {300, 200}},
        // Turned by its orientation: upright images, the preview serving as screen image.
        {"turned.jpg", {300, 200, 6}, {200, 300}, {200, 300}, {200, 300}},
        {"turned_large.jpg", {2400, 1800, 8}, {270, 360}, {1536, 2048}, {1800, 2400}},
        {"cmyk.jpg", {400, 300, 1, false, true}, {360, 270}, {400, 300}, {400, 300}},
        {"alpha.png", {400, 300, 1, true}, {360, 270}, {400, 300}, {400, 300}},
        {"deep.png", {500, 400, 1, false, false, true}, {360, 288}, {500, 400}, {500, 400}},
        {"scan.tif", {800, 600}, {360, 270}, {800, 600}, {800, 600}},
        {"web.webp", {800, 600}, {360, 270}, {800, 600}, {800, 600}},
        {"phone.heic", {400, 300}, {360, 270}, {400, 300}, {400, 300}},
        {"paint.bmp", {800, 600}, {360, 270}, {800, 600}, {800, 600}},
        {"small.gif", {200, 150}, {200, 150}, {}, {200, 150}},
        // Through ImageMagick, an inch at 72 dots an inch.
        {"clipart.wmf", {}, {72, 72}, {72, 72}, {72, 72}},
        {"large.gif", {2500, 100}, {360, 14}, {2048, 82}, {2500, 100}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.file.toStdString());
        const QString path = dir.path() + u'/' + row.file;
        if (path.endsWith(".wmf"))
            writeFile(path, metafile());
        else
            ASSERT_TRUE(writePicture(path, row.picture));
        const webimages::Header header = webimages::inspect(path);
        ASSERT_TRUE(header.readable());
        EXPECT_EQ(header.upright, row.original);
        EXPECT_EQ(header.needsScreenImage, !row.screen.isEmpty());
        const std::atomic<bool> cancel = false;
        const Made made = webimages::make(path, header, cancel);
        ASSERT_EQ(made.outcome, Made::Done);
        EXPECT_EQ(made.sizes.preview, row.preview);
        EXPECT_EQ(made.sizes.screen, row.screen);
        EXPECT_EQ(made.sizes.original, row.original);
        if (made.sizes.previewIsCopy())
            EXPECT_TRUE(made.preview.isEmpty());
        else
            expectWebJpeg(made.preview, row.preview, "preview");
        if (row.screen.isEmpty() || made.sizes.screenIsPreview())
            EXPECT_TRUE(made.screen.isEmpty());
        else
            expectWebJpeg(made.screen, row.screen, "screen image");
    }

    // The metafile's red rectangle is drawn.
    const std::atomic<bool> cancel = false;
    const QString wmf = dir.path() + "/clipart.wmf";
    const Decoded drawn = decodeJpeg(webimages::make(wmf, webimages::inspect(wmf), cancel).preview, 36, 36);
    EXPECT_GT(drawn.pixel[0], 200);
    EXPECT_LT(drawn.pixel[1] + drawn.pixel[2], 100);

    // Transparent parts come out white, not black.
    ASSERT_TRUE(writePicture(dir.path() + "/alpha.png", {400, 300, 1, true}));
    const Made alpha =
        webimages::make(dir.path() + "/alpha.png", webimages::inspect(dir.path() + "/alpha.png"), cancel);
    const Decoded left = decodeJpeg(alpha.preview, 20, 135);
    EXPECT_GT(left.pixel[0] + left.pixel[1] + left.pixel[2], 3 * 240.0);
}

TEST(WebImages, WhatIsNoReadablePictureGetsNone)
{
    QTemporaryDir dir;
    const QString d = dir.path() + u'/';
    ASSERT_TRUE(writePicture(d + "good.jpg", {640, 480}));
    const QByteArray good = readFile(d + "good.jpg");
    writeFile(d + "truncated.jpg", good.left(good.size() / 3));
    writeFile(d + "corrupt.jpg", good.left(20) + QByteArray(4000, '\x5A'));
    writeFile(d + "canto.wav", QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) + QByteArray(2000, '\x10'));
    writeFile(d + "nota.txt", "una nota, nessuna immagine");
    writeFile(d + "vuoto.jpg");
    writeFile(d + "icona.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>");
    writeFile(d + "bomb.png", pngBomb(60000, 60000));
    EXPECT_LT(QFileInfo(d + "bomb.png").size(), 4096);

    const std::atomic<bool> cancel = false;
    // The truncated picture has its header whole and fails while it is decoded.
    EXPECT_TRUE(webimages::inspect(d + "truncated.jpg").readable());
    for (const QString &name : QStringList{"truncated.jpg", "corrupt.jpg"})
        EXPECT_EQ(webimages::make(d + name, webimages::inspect(d + name), cancel).outcome, Made::Unreadable) << name;
    // Refused from the first bytes or by the loaders we trust, before any decoding.
    for (const QString &name : QStringList{"canto.wav", "nota.txt", "vuoto.jpg", "icona.svg", "missing.jpg"}) {
        const webimages::Header header = webimages::inspect(d + name);
        EXPECT_EQ(header.loader, webimages::Loader::None) << name;
        EXPECT_EQ(webimages::make(d + name, header, cancel).outcome, Made::Unreadable) << name;
    }
    // The pixel limit refuses the bomb from its header.
    const webimages::Header bomb = webimages::inspect(d + "bomb.png");
    EXPECT_EQ(bomb.stored, (Size{60000, 60000}));
    EXPECT_TRUE(bomb.tooLarge);
    EXPECT_FALSE(bomb.readable());
    EXPECT_EQ(webimages::make(d + "bomb.png", bomb, cancel).outcome, Made::TooLarge);
}

// The images of a build are made on several threads at once. Debian 12's liborc frees the
// code it compiles without a lock, and a build that let libvips compile its shrinking there
// crashed now and then (a segfault in liborc).
TEST(WebImages, NoCodeIsCompiledAtRunTimeForTheShrinking)
{
    webimages::start();
    EXPECT_FALSE(vips_vector_isenabled());
}

// A source file, as the cache keys it.
void setTime(const QString &path, time_t seconds)
{
    const struct utimbuf times {
        seconds, seconds
    };
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

TEST(ImageCache, KeyedByIdentitySizeAndTime)
{
    QTemporaryDir dir;
    RealFileSystem fs;
    const ImageCache cache(fs, dir.path() + "/cache");
    const QString a = dir.path() + "/a.jpg";
    writeFile(a, "12345");
    setTime(a, 1000000);
    const QByteArray key = cache.keyOf(a);
    EXPECT_EQ(key.size(), 40);
    EXPECT_EQ(cache.keyOf(a), key) << "unchanged, the same key";

    ASSERT_TRUE(QFile::rename(a, dir.path() + "/A.JPG"));
    EXPECT_NE(cache.keyOf(dir.path() + "/A.JPG"), key) << "a rename changes the inode's change time";
    setTime(dir.path() + "/A.JPG", 1000001);
    EXPECT_NE(cache.keyOf(dir.path() + "/A.JPG"), key) << "another time";
    writeFile(a, "12345");
    setTime(a, 1000000);
    EXPECT_NE(cache.keyOf(a), key) << "another file of the same size and time";
    // Changed in place, with its size and time set back: the inode's change time tells.
    const QByteArray before = cache.keyOf(a);
    writeFile(a, "54321");
    setTime(a, 1000000);
    EXPECT_NE(cache.keyOf(a), before) << "the same size and time, other bytes";
    EXPECT_TRUE(cache.keyOf(dir.path() + "/none.jpg").isEmpty());
    EXPECT_TRUE(ImageCache(fs, QString()).keyOf(a).isEmpty()) << "no cache folder, no cache";
}

// Images as the maker makes them, with a screen image.
Made madeImages(const QString &folder)
{
    const QString picture = folder + "/picture.jpg";
    EXPECT_TRUE(writePicture(picture, {3000, 2000}));
    const std::atomic<bool> cancel = false;
    const Made made = webimages::make(picture, webimages::inspect(picture), cancel);
    EXPECT_EQ(made.outcome, Made::Done);
    EXPECT_FALSE(made.screen.isEmpty());
    return made;
}

TEST(ImageCache, StoredImagesComeBackAndTheLeastUsedArePruned)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/cache";
    RealFileSystem fs;
    const ImageCache cache(fs, folder);
    const Made made = madeImages(dir.path());
    const QByteArray keys[] = {QByteArray(40, 'a'), QByteArray(40, 'b'), QByteArray(40, 'c')};
    for (const QByteArray &key : keys)
        cache.store(key, made);

    ImageCache::Entry entry;
    ASSERT_TRUE(cache.lookup(keys[0], entry));
    EXPECT_EQ(entry.sizes.screen, made.sizes.screen);
    EXPECT_EQ(entry.preview, made.preview);
    EXPECT_EQ(entry.screen, made.screen);
    EXPECT_FALSE(cache.lookup(QByteArray(40, 'd'), entry));

    // An entry whose images went missing is no entry.
    QFile::remove(folder + u'/' + QString(40, u'c') + "-s.jpg");
    EXPECT_FALSE(cache.lookup(keys[2], entry));

    // a is the oldest, but used last; b goes first.
    for (int i = 0; i < 2; ++i)
        setTime(folder + u'/' + QString::fromLatin1(keys[i]) + ".txt", 1000000 + i);
    ASSERT_TRUE(cache.lookup(keys[0], entry));
    const qint64 entryBytes = made.preview.size() + made.screen.size() + 40;
    cache.prune(entryBytes + entryBytes / 2);
    EXPECT_TRUE(cache.lookup(keys[0], entry));
    EXPECT_FALSE(QFile::exists(folder + u'/' + QString::fromLatin1(keys[1]) + "-a.jpg"));
    EXPECT_FALSE(QFile::exists(folder + u'/' + QString::fromLatin1(keys[1]) + ".txt"));
    // What a killed build left half-written goes once it is an hour old.
    const QString stale = folder + "/." + QString(40, u'e') + "-a.jpg.part-1f", fresh = stale + "2";
    writeFile(stale, "half");
    writeFile(fresh, "being written");
    setTime(stale, ::time(nullptr) - 7200);
    cache.prune(0);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(fresh).fileName()});
}

// The cache folder is the user's, and anything may lie there: what is not an entry as the
// program wrote it is removed and made again, never published.
TEST(ImageCache, WhatIsNotAsItWasWrittenIsNoEntry)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/cache";
    RealFileSystem fs;
    const ImageCache cache(fs, folder);
    const Made made = madeImages(dir.path());
    const QByteArray key(40, 'a');
    const QString entryFile = folder + u'/' + QString::fromLatin1(key);
    const QString other = dir.path() + "/other.jpg";
    ASSERT_TRUE(writePicture(other, {360, 240}));
    const struct Row {
        const char *what;
        std::function<void()> spoil;
    } rows[] = {
        {"a truncated preview", [&] { writeFile(entryFile + "-a.jpg", made.preview.left(made.preview.size() / 2)); }},
        {"a preview padded to another size", [&] { writeFile(entryFile + "-a.jpg", made.preview + "more"); }},
        {"a link to a file of the system in place of the preview",
         [&] {
             QFile::remove(entryFile + "-a.jpg");
             QFile::link("/etc/passwd", entryFile + "-a.jpg");
         }},
        {"a link to a picture in place of the screen image",
         [&] {
             QFile::remove(entryFile + "-s.jpg");
             QFile::link(other, entryFile + "-s.jpg");
         }},
        {"a link in place of the entry",
         [&] {
             QFile::rename(entryFile + ".txt", dir.path() + "/entry.txt");
             QFile::link(dir.path() + "/entry.txt", entryFile + ".txt");
         }},
        {"a picture of other dimensions and the same size",
         [&] {
             QByteArray bytes = readFile(other);
             ASSERT_LT(bytes.size(), made.screen.size());
             writeFile(entryFile + "-s.jpg", bytes + QByteArray(made.screen.size() - bytes.size(), 0));
         }},
        {"a folder in place of the preview",
         [&] {
             QFile::remove(entryFile + "-a.jpg");
             QDir().mkpath(entryFile + "-a.jpg");
         }},
        {"an entry of other numbers", [&] { writeFile(entryFile + ".txt", "360 240 2048 1365 3000 2000 12 x\n"); }},
    };
    for (const Row &row : rows) {
        QDir(folder).removeRecursively();
        cache.store(key, made);
        ImageCache::Entry entry;
        ASSERT_TRUE(cache.lookup(key, entry)) << row.what;
        row.spoil();
        EXPECT_FALSE(cache.lookup(key, entry)) << row.what;
        EXPECT_FALSE(QFileInfo::exists(entryFile + ".txt")) << row.what << ": the entry is removed";
        EXPECT_TRUE(QFileInfo::exists("/etc/passwd"));
        // Stored again, it is whole.
        cache.store(key, made);
        ASSERT_TRUE(cache.lookup(key, entry)) << row.what;
        EXPECT_EQ(entry.preview, made.preview) << row.what;
        EXPECT_EQ(entry.screen, made.screen) << row.what;
    }
}

// The lists of the folders' images that a maker writes, read back.
QJsonObject imagesList(const QString &folder)
{
    QByteArray text = readFile(folder + "/immagini.js");
    EXPECT_TRUE(text.startsWith("var IMMAGINI = {")) << text.toStdString();
    text = text.mid(text.indexOf('{'), text.lastIndexOf('}') - text.indexOf('{') + 1);
    // The positions with web images; the list names every other file by its facts alone.
    QJsonObject list = QJsonDocument::fromJson(text).object();
    for (const QString &position : list.keys())
        if (!list.value(position).toObject().contains("anteprima"))
            list.remove(position);
    return list;
}

// No limit of time: a maker that never ends fails at the test's time limit.
void waitUntilDone(ImageMaker &maker)
{
    while (!maker.waitUntilDone(1000)) {
    }
}

struct MakerSite {
    QTemporaryDir dir;
    QString album = dir.path() + "/dir_0001";
    QString cache = dir.path() + "/cache";
    QStringList sources;

    MakerSite() { QDir().mkpath(album); }
    // A source file and its copy at a position of the album folder.
    // The source is a copy of another file where `like` names one.
    ImageMaker::Job add(int position, const QString &name, const Picture &picture, const QString &like = {})
    {
        const QString source = dir.path() + "/foto/" + name;
        QDir().mkpath(dir.path() + "/foto");
        if (!like.isEmpty())
            EXPECT_TRUE(QFile::copy(like, source));
        else if (name.endsWith(".wav"))
            writeFile(source, "RIFF....WAVE");
        else
            EXPECT_TRUE(writePicture(source, picture));
        sources.append(source);
        const QString copy = album + QStringLiteral("/img_%1.%2").arg(position, 3, 10, QChar(u'0')).arg(name.right(3));
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(source, copy));
        return {1, position, copy, source, album, source};
    }
    void run(const QList<ImageMaker::Job> &jobs, const QStringList &listed = {})
    {
        FaultyFileSystem fs;
        ListedFiles files(fs, listed.isEmpty() ? sources : listed);
        ImageMaker maker(files, false, cache, 4);
        for (const ImageMaker::Job &job : jobs)
            ASSERT_TRUE(maker.tryAdd(job));
        maker.folderClosed(1, album);
        waitUntilDone(maker);
        EXPECT_EQ(maker.finished(), jobs.size());
    }
};

TEST(ImageMaker, TheFolderListNamesWhatWasMadeAndARebuildTakesItFromTheCache)
{
    MakerSite s;
    const QList<ImageMaker::Job> jobs = {s.add(1, "mare.jpg", {1600, 1200}), s.add(2, "canto.wav", {}),
                                         s.add(3, "sole.jpg", {200, 100}), s.add(4, "lago.png", {1200, 900})};
    s.run(jobs);
    const QJsonObject list = imagesList(s.album);
    EXPECT_EQ(list.keys(), (QStringList{"1", "3", "4"})) << "the sound has no images";
    EXPECT_EQ(list.value("1").toObject().value("anteprima").toVariant(),
              (QVariantList{"img_001_anteprima.jpg", 360, 270}));
    EXPECT_FALSE(list.value("1").toObject().contains("schermo")) << "its copy serves";
    EXPECT_EQ(list.value("3").toObject().value("anteprima").toVariant(), (QVariantList{"img_003.jpg", 200, 100}));
    EXPECT_EQ(list.value("4").toObject().value("schermo").toVariant(),
              (QVariantList{"img_004_schermo.jpg", 1200, 900}));
    EXPECT_EQ(list.value("4").toObject().value("originale").toVariant(), (QVariantList{1200, 900}));
    expectWebJpeg(readFile(s.album + "/img_001_anteprima.jpg"), {360, 270}, "preview");
    expectWebJpeg(readFile(s.album + "/img_004_schermo.jpg"), {1200, 900}, "screen image");
    const QStringList made = QDir(s.album).entryList({"*_anteprima.jpg", "*_schermo.jpg"}, QDir::Files);
    EXPECT_EQ(made, (QStringList{"img_001_anteprima.jpg", "img_004_anteprima.jpg", "img_004_schermo.jpg"}));

    // The rebuild copies the images from the cache: there, one is changed for the test into
    // another picture of the same dimensions, its entry with it.
    RealFileSystem fs;
    const ImageCache cache(fs, s.cache);
    ImageCache::Entry entry;
    ASSERT_TRUE(cache.lookup(cache.keyOf(s.sources[0]), entry));
    const QString cached = s.cache + u'/' + QString::fromLatin1(cache.keyOf(s.sources[0]));
    ASSERT_TRUE(writePicture(s.dir.path() + "/other.jpg", {360, 270}));
    const QByteArray fromCache = readFile(s.dir.path() + "/other.jpg");
    writeFile(cached + "-a.jpg", fromCache);
    QList<QByteArray> numbers = readFile(cached + ".txt").trimmed().split(' ');
    ASSERT_EQ(numbers.size(), 8);
    numbers[6] = QByteArray::number(fromCache.size());
    writeFile(cached + ".txt", numbers.join(' ') + "\n");
    for (const QString &file : made)
        QFile::remove(s.album + u'/' + file);
    s.run(jobs);
    EXPECT_EQ(readFile(s.album + "/img_001_anteprima.jpg"), fromCache);
    expectWebJpeg(readFile(s.album + "/img_004_schermo.jpg"), {1200, 900}, "screen image from the cache");
    EXPECT_EQ(imagesList(s.album), list);

    // A source changed since is made afresh.
    setTime(s.sources[0], 2000000);
    s.run(jobs);
    expectWebJpeg(readFile(s.album + "/img_001_anteprima.jpg"), {360, 270}, "preview made afresh");
}

TEST(ImageMaker, NeverWritesOntoAListedFile)
{
    MakerSite s;
    const ImageMaker::Job job = s.add(1, "mare.jpg", {1600, 1200});
    // The user listed a file that lies where the preview goes.
    const QString listed = s.album + "/img_001_anteprima.jpg";
    writeFile(listed, "a picture of the user's");
    s.run({job}, {s.sources[0], listed});
    EXPECT_EQ(readFile(listed), "a picture of the user's");
    EXPECT_TRUE(imagesList(s.album).isEmpty()) << "no preview, no entry";
}

// A photo saved again after its copy was made, before its images: in place (its size and
// time set back, as some tools do) or by a rename over it. The images show the copy beside
// them, and the cache never keeps them for the new file: once the new file is copied, its
// own images come.
TEST(ImageMaker, APictureSavedAgainAfterItsCopyNeverGetsTheImagesOfTheOld)
{
    for (const bool byRename : {false, true}) {
        SCOPED_TRACE(byRename ? "by a rename" : "in place");
        MakerSite s;
        const ImageMaker::Job job = s.add(1, "mare.jpg", {1600, 1200});
        const QString source = s.sources[0];
        struct stat old;
        ASSERT_EQ(::stat(QFile::encodeName(source).constData(), &old), 0);
        const QString saved = s.dir.path() + "/saved.jpg";
        ASSERT_TRUE(writePicture(saved, {1200, 1600}));
        if (byRename) {
            ASSERT_EQ(::rename(QFile::encodeName(saved).constData(), QFile::encodeName(source).constData()), 0);
        } else {
            writeFile(source, readFile(saved));
            const struct timespec times[2] = {old.st_atim, old.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), times, 0), 0);
        }
        s.run({job});
        EXPECT_EQ(imagesList(s.album).value("1").toObject().value("anteprima").toVariant(),
                  (QVariantList{"img_001_anteprima.jpg", 360, 270}))
            << "the copy's picture";
        // The next build copies the new file.
        QFile::remove(job.copy);
        ASSERT_TRUE(QFile::copy(source, job.copy));
        s.run({job});
        EXPECT_EQ(imagesList(s.album).value("1").toObject().value("anteprima").toVariant(),
                  (QVariantList{"img_001_anteprima.jpg", 270, 360}))
            << "the new file's picture";
        expectWebJpeg(readFile(s.album + "/img_001_anteprima.jpg"), {270, 360}, "the new preview");
    }
}

// A progressive JPEG is read whole before the decoder gives a row: ending the program then
// must not wait for the rest of it. Here the rest never comes (a pipe that is fed half the
// file), so only a decoder whose reads give up on the flag returns at all.
TEST(WebImages, ACancelledDecodeEndsInTheMiddleOfItsRead)
{
    QTemporaryDir dir;
    const QString picture = dir.path() + "/progressive.jpg";
    ASSERT_TRUE(writePicture(picture, {.width = 3000, .height = 2000, .progressive = true}));
    const webimages::Header header = webimages::inspect(picture);
    ASSERT_TRUE(header.readable());
    // More than its decoded pixels: the coefficients, held whole, are in the budget.
    EXPECT_GT(header.memory, qint64(3000) * 2000 * 3) << "its coefficients are in the budget";
    const QByteArray bytes = readFile(picture);
    const QString fifo = dir.path() + "/pipe.jpg";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    Watchdog watchdog(std::chrono::seconds(20), "a decode that waits for the rest of its file");
    std::atomic<bool> cancel = false, returned = false;
    std::thread feeder([&] {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size() / 2)), bytes.size() / 2);
        QThread::msleep(200);
        cancel = true;
        // The write end stays open, so no end of file comes, until the decode has returned.
        while (!returned)
            QThread::msleep(10);
        ::close(fd);
    });
    const Made made = webimages::make(fifo, header, cancel);
    returned = true;
    EXPECT_EQ(made.outcome, Made::Cancelled);
    feeder.join();
}

// A CMYK JPEG without a profile: its images in the colours the browser gives its copy.
TEST(WebImages, ACmykPictureWithoutProfileKeepsTheColoursOfItsCopy)
{
    QTemporaryDir dir;
    const QString picture = dir.path() + "/cmyk.jpg";
    ASSERT_TRUE(writePicture(picture, {.width = 300, .height = 200, .cmyk = true}));
    const std::atomic<bool> cancel = false;
    const Made made = webimages::make(picture, webimages::inspect(picture), cancel);
    ASSERT_EQ(made.outcome, Made::Done);
    // Means over squares: the noise of the picture and JPEG's halved colours leave single
    // pixels apart, and the mean of a product is not quite the product of the means (a few
    // levels). A printer's profile in place of the browser's way is tens of levels away.
    const QByteArray copy = readFile(picture);
    for (const auto &[x, y] : {std::pair{0, 0}, std::pair{135, 85}, std::pair{270, 170}}) {
        const QList<double> ink = meanOf(copy, x, y, 30, 30), shown = meanOf(made.preview, x, y, 30, 30);
        ASSERT_EQ(ink.size(), 4);
        ASSERT_EQ(shown.size(), 3);
        for (int band = 0; band < 3; ++band)
            EXPECT_NEAR(shown[band], (255 - ink[band]) * (255 - ink[3]) / 255, 12)
                << "at " << x << "," << y << " band " << band;
    }
}

TEST(ImageMaker, CancelledItStopsAndLeavesNoHalfWrittenImage)
{
    MakerSite s;
    QList<ImageMaker::Job> jobs = {s.add(1, "f1.jpg", {3000, 2000})};
    for (int p = 2; p <= 24; ++p)
        jobs.append(s.add(p, QStringLiteral("f%1.jpg").arg(p), {}, s.sources[0]));
    FaultyFileSystem fs;
    ListedFiles files(fs, s.sources);
    {
        ImageMaker maker(files, false, s.cache, 8);
        for (const ImageMaker::Job &job : jobs)
            ASSERT_TRUE(maker.tryAdd(job));
        maker.folderClosed(1, s.album);
        // Cancelled once the first image is done, while the others are being made.
        while (maker.finished() == 0)
            maker.waitUntilDone(10);
        maker.cancel();
        waitUntilDone(maker);
        EXPECT_LT(maker.finished(), jobs.size()) << "the rest was given up";
    }
    // The closed folder lists what was done, and only that.
    const QJsonObject list = imagesList(s.album);
    EXPECT_GE(list.size(), 1);
    EXPECT_LT(list.size(), jobs.size());
    for (auto it = list.begin(); it != list.end(); ++it) {
        const QString preview = it.value().toObject().value("anteprima").toArray().at(0).toString();
        expectWebJpeg(readFile(s.album + u'/' + preview), {360, 240}, "a preview listed");
    }
    for (QDirIterator it(s.dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = it.next();
        EXPECT_FALSE(file.contains(".part-")) << file.toStdString();
        if (file.endsWith("_anteprima.jpg") || file.endsWith("_schermo.jpg") || file.endsWith("-a.jpg")) {
            EXPECT_TRUE(decodeJpeg(readFile(file), 0, 0).ok) << file.toStdString();
        }
    }
}

}  // namespace
}  // namespace gal::test
