// Films and sounds, made here from ffmpeg's test sources, built through the real window:
// their posters, web versions and kinds in the folder's list, the ones that fail, a build
// without ffmpeg, the program ended during a conversion, and the bounds of one film.

#include "generation/album_naming.h"
#include "generation/film_maker.h"
#include "generation/listed_files.h"
#include "tests/site_walker.h"
#include "tests/window_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>

#include <csignal>
#include <unistd.h>

namespace gal::test {
namespace {

bool haveFfmpeg()
{
    return !QStandardPaths::findExecutable("ffmpeg").isEmpty() && !QStandardPaths::findExecutable("ffprobe").isEmpty();
}

#define NEEDS_FFMPEG()                                                                                                 \
    if (!haveFfmpeg())                                                                                                 \
    GTEST_SKIP() << "ffmpeg is not installed"

// ffmpeg with its arguments, the output last.
void makeMedia(const QString &path, const QStringList &args)
{
    QDir().mkpath(QFileInfo(path).path());
    QProcess p;
    p.start("ffmpeg", QStringList{"-hide_banner", "-v", "error", "-y"} + args + QStringList{path});
    ASSERT_TRUE(p.waitForFinished(120000)) << path.toStdString();
    ASSERT_EQ(p.exitCode(), 0) << path.toStdString() << p.readAllStandardError().toStdString();
}

QStringList lavfi(const QString &source) { return {"-f", "lavfi", "-i", source}; }
QStringList film(const QString &size, int seconds)
{
    return lavfi(QString("testsrc2=s=%1:d=%2:r=25").arg(size).arg(seconds))
        + lavfi(QString("sine=f=440:d=%1").arg(seconds)) + QStringList{"-shortest"};
}

QJsonObject probe(const QString &path)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-print_format", "json", "-show_format", "-show_streams", path});
    p.waitForFinished(30000);
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QJsonObject stream(const QJsonObject &probed, const QString &type)
{
    for (const QJsonValue &s : probed.value("streams").toArray())
        if (s.toObject().value("codec_type").toString() == type)
            return s.toObject();
    return {};
}

QJsonObject imagesList(const QString &path)
{
    QByteArray text = readFile(path);
    text = text.mid(text.indexOf('{'), text.lastIndexOf('}') - text.indexOf('{') + 1);
    return QJsonDocument::fromJson(text).object();
}

// An entry's fields of the films and their images, without the facts every file has
// ("nome", "cartella" and the like).
QJsonObject mediaFields(const QJsonObject &entry)
{
    QJsonObject out;
    for (const char *key : {"anteprima", "schermo", "originale", "tipo", "durata", "video", "audio"})
        if (entry.contains(QLatin1String(key)))
            out.insert(QLatin1String(key), entry.value(QLatin1String(key)));
    return out;
}

double meanLuma(const QString &jpeg)
{
    const QImage image = QImage(jpeg).convertToFormat(QImage::Format_Grayscale8);
    if (image.isNull())
        return -1;
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += image.constScanLine(y)[x];
    return double(sum) / (qint64(image.width()) * image.height()) / 255.0;
}

QStringList leftovers(const QString &folder) { return QDir(folder).entryList({".*part*"}, QDir::Files | QDir::Hidden); }

// The real window over the program's own resource set, with a work folder of its own.
struct FilmSite {
    QTemporaryDir work;
    WindowFixture f{1024, QStringLiteral(GAL_PROGRAM_DIR)};
    QString root() const { return work.path(); }
    void addEntry(const QString &path) { f.window->controls().listAppend(path); }
    void addFile(const QString &relative, const QByteArray &content)
    {
        writeFile(root() + u'/' + relative, content);
        addEntry(root() + u'/' + relative);
    }
    void build(const QString &page)
    {
        f.window->controls().setText(TextBox::txtNUM_FILE, QString::number(f.window->controls().listCount()));
        f.window->controls().setText(TextBox::txtMAX_N_FILES, QStringLiteral("20"));
        f.window->controls().setText(TextBox::txtNOME_FILE_HTM, page);
        f.window->controls().setEnabled(Button::Command1, true);
        f.click("Command1");
    }
};

QString summary(FilmSite &s) { return s.f.fakes.progress.view().line1; }

// Children of this process whose program is ffmpeg or ffprobe.
int toolChildren()
{
    int n = 0;
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
        const QByteArray stat = readFile("/proc/" + pid + "/stat");
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        const QByteArray comm = stat.mid(stat.indexOf('(') + 1, close - stat.indexOf('(') - 1);
        if (fields.size() > 1 && fields[1].toInt() == ::getpid() && (comm == "ffmpeg" || comm == "ffprobe"))
            ++n;
    }
    return n;
}

// Processes whose command line names something below `folder`.
int processesOn(const QString &folder)
{
    int n = 0;
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs))
        if (pid.toInt() > 0 && readFile("/proc/" + pid + "/cmdline").contains(folder.toUtf8()))
            ++n;
    return n;
}

// The kinds of films and sounds as the browsers play them, from what ffprobe reads.
TEST(Films, PlanFromWhatTheToolsRead)
{
    using media::Kind;
    using media::Plan;
    const auto p = [](Kind kind, const char *demuxer, const char *video, const char *pix, const char *audio,
                      const char *brand = "isom") {
        media::Probe r;
        r.readable = true;
        r.kind = kind;
        r.demuxer = QString::fromLatin1(demuxer);
        r.brand = QString::fromLatin1(brand);
        r.videoCodec = QString::fromLatin1(video);
        r.pixelFormat = QString::fromLatin1(pix);
        r.audioCodec = QString::fromLatin1(audio);
        return r;
    };
    const struct {
        const char *name;
        media::Probe probe;
        Plan plan;
    } rows[] = {
        {"H.264 with AAC in MP4", p(Kind::Film, "mov", "h264", "yuv420p", "aac"), Plan::AsItIs},
        {"H.264 without sound in MP4", p(Kind::Film, "mov", "h264", "yuvj420p", ""), Plan::AsItIs},
        {"H.264 in QuickTime", p(Kind::Film, "mov", "h264", "yuv420p", "aac", "qt  "), Plan::Remux},
        {"H.264 in Matroska", p(Kind::Film, "matroska", "h264", "yuv420p", "aac"), Plan::Remux},
        {"H.264 of 10 bits", p(Kind::Film, "mov", "h264", "yuv420p10le", "aac"), Plan::Transcode},
        {"H.264 with PCM sound", p(Kind::Film, "mov", "h264", "yuv420p", "pcm_s16le"), Plan::Transcode},
        {"VP9 with Opus in WebM", p(Kind::Film, "matroska", "vp9", "yuv420p", "opus"), Plan::AsItIs},
        {"MPEG-4 in AVI", p(Kind::Film, "avi", "mpeg4", "yuv420p", "mp3"), Plan::Transcode},
        {"MPEG-2", p(Kind::Film, "mpeg", "mpeg2video", "yuv420p", "mp2"), Plan::Transcode},
        {"WMV", p(Kind::Film, "asf", "wmv2", "yuv420p", "wmav2"), Plan::Transcode},
        {"WAV of PCM", p(Kind::Sound, "wav", "", "", "pcm_s16le"), Plan::AsItIs},
        {"WAV of ADPCM", p(Kind::Sound, "wav", "", "", "adpcm_ms"), Plan::Transcode},
        {"MP3", p(Kind::Sound, "mp3", "", "", "mp3"), Plan::AsItIs},
        {"WMA", p(Kind::Sound, "asf", "", "", "wmav2"), Plan::Transcode},
        {"AMR", p(Kind::Sound, "amr", "", "", "amr_nb"), Plan::Transcode},
        {"unreadable", media::Probe{}, Plan::None},
    };
    for (const auto &row : rows)
        EXPECT_EQ(int(media::planFor(row.probe)), int(row.plan)) << row.name;

    EXPECT_EQ(media::kindByName("/foto/Vacanze.MPEG"), Kind::Film);
    EXPECT_EQ(media::kindByName("/foto/canto.Mid"), Kind::Sound);
    EXPECT_EQ(media::kindByName("/foto/mare.jpeg"), Kind::None);
    EXPECT_EQ(media::kindByName("/foto/lettera.pdf"), Kind::None);
    // A playlist or a concatenation can name other files: never opened.
    EXPECT_FALSE(media::trustedDemuxer("hls"));
    EXPECT_FALSE(media::trustedDemuxer("concat"));
    EXPECT_TRUE(media::trustedDemuxer("avi"));
}

// Every kind of film and sound in one folder: posters that are not black, web versions that
// phones play, the playable ones left alone, the broken ones told once in the summary.
TEST(Films, PostersWebVersionsAndKinds)
{
    NEEDS_FFMPEG();
    FilmSite s;
    const QString src = s.root() + "/media/";
    // A second of black first: the poster is taken past it.
    makeMedia(src + "film.avi",
              lavfi("color=c=black:s=320x240:d=1:r=25,format=yuv420p[b];"
                    "testsrc2=s=320x240:d=3:r=25,format=yuv420p[t];[b][t]concat=n=2:v=1:a=0")
                  + lavfi("sine=f=440:d=4") + QStringList{"-c:v", "mpeg4", "-c:a", "libmp3lame"});
    // Turned a quarter by its metadata, as a phone records upright.
    makeMedia(s.root() + "/tmp.mov", film("320x240", 2) + QStringList{"-c:v", "mpeg4", "-c:a", "aac"});
    makeMedia(src + "girato.mov", {"-i", s.root() + "/tmp.mov", "-c", "copy", "-metadata:s:v:0", "rotate=90"});
    makeMedia(src + "gioca.mp4",
              film("320x180", 2) + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"});
    makeMedia(src + "porto.mpeg", film("352x288", 2) + QStringList{"-c:v", "mpeg2video", "-c:a", "mp2"});
    makeMedia(src + "canto.wav", lavfi("sine=f=440:d=2"));
    makeMedia(src + "voce.wma", lavfi("sine=f=440:d=2") + QStringList{"-c:a", "wmav2"});
    // A stream that tells no duration.
    makeMedia(src + "flusso.m2v",
              lavfi("testsrc2=s=320x240:d=2:r=25") + QStringList{"-c:v", "mpeg2video", "-f", "mpeg2video"});
    writeFile(src + "rotto.avi", QByteArray("RIFF") + QByteArray(30000, '\x5a'));
    writeFile(src + "vuoto.mp4", QByteArray());
    ASSERT_FALSE(HasFatalFailure());
    for (const char *name : {"film.avi", "girato.mov", "gioca.mp4", "porto.mpeg", "canto.wav", "voce.wma", "rotto.avi",
                             "vuoto.mp4", "flusso.m2v"})
        s.addEntry(src + QString::fromLatin1(name));
    const QString out = s.root() + "/Sito/";
    QDir().mkpath(out);
    s.f.fakes.messages.defaultAnswer = false;
    s.build(out + "index.htm");

    // No box for the two broken films: one line of the summary.
    EXPECT_EQ(s.f.fakes.messages.texts(), QStringList{"Visualizzo la pagina creata " + out + "index.htm (S/N) "});
    EXPECT_TRUE(summary(s).endsWith(", 2 film o suoni senza versione web")) << summary(s).toStdString();
    const QString album = out + "dir_0001/";
    const QJsonObject list = imagesList(album + "immagini.js");
    const auto entry = [&](int n) { return list.value(QString::number(n)).toObject(); };

    // Films: a poster, the duration, and what plays.
    const struct {
        int n;
        QString video;
        int width, height;
        double seconds;
    } films[] = {
        {1, "img_001_web.mp4", 320, 240, 4},
        {2, "img_002_web.mp4", 240, 320, 2},
        {3, "img_003.mp4", 320, 180, 2},
        {4, "img_004_web.mp4", 352, 288, 2},
    };
    for (const auto &f : films) {
        SCOPED_TRACE(f.n);
        const QJsonObject e = entry(f.n);
        EXPECT_EQ(e.value("tipo").toString(), "film");
        EXPECT_NEAR(e.value("durata").toDouble(), f.seconds, 0.2);
        EXPECT_EQ(e.value("video").toArray(), (QJsonArray{f.video, f.width, f.height}));
        EXPECT_EQ(e.value("anteprima").toArray().at(0).toString(), naming::previewImage(f.n, false));
        EXPECT_GT(meanLuma(album + naming::previewImage(f.n, false)), 0.25) << "a poster that is not black";
        const QJsonObject probed = probe(album + f.video);
        const QJsonObject v = stream(probed, "video");
        EXPECT_EQ(v.value("codec_name").toString(), "h264");
        EXPECT_EQ(v.value("pix_fmt").toString(), "yuv420p");
        EXPECT_EQ(v.value("width").toInt(), f.width);
        EXPECT_EQ(v.value("height").toInt(), f.height);
        EXPECT_EQ(stream(probed, "audio").value("codec_name").toString(), "aac");
        if (f.video.contains("_web")) {
            EXPECT_EQ(probed.value("format").toObject().value("format_name").toString(), "mov,mp4,m4a,3gp,3g2,mj2");
            EXPECT_EQ(probed.value("format").toObject().value("tags").toObject().value("major_brand").toString(),
                      "isom");
            EXPECT_TRUE(v.value("side_data_list").toArray().isEmpty()) << "the turn applied, none left to apply";
            EXPECT_NE(v.value("profile").toString(), "High 4:4:4 Predictive");
        }
    }
    // The film that plays as it is: left alone, byte for byte.
    EXPECT_FALSE(QFileInfo::exists(album + naming::webVideo(3, false)));
    EXPECT_EQ(readFile(album + "img_003.mp4"), readFile(src + "gioca.mp4"));
    // Sounds: the WAV as it is, the WMA in AAC.
    EXPECT_EQ(entry(5).value("tipo").toString(), "musica");
    EXPECT_EQ(entry(5).value("audio").toString(), "img_005.wav");
    EXPECT_EQ(entry(6).value("audio").toString(), "img_006_web.m4a");
    EXPECT_EQ(stream(probe(album + "img_006_web.m4a"), "audio").value("codec_name").toString(), "aac");
    EXPECT_FALSE(entry(5).contains("anteprima"));
    // The corrupt and the empty film: known as films by their names, nothing made for them.
    for (int n : {7, 8}) {
        EXPECT_EQ(mediaFields(entry(n)), (QJsonObject{{"tipo", "film"}})) << n;
        EXPECT_FALSE(QFileInfo::exists(album + naming::previewImage(n, false))) << n;
        EXPECT_FALSE(QFileInfo::exists(album + naming::webVideo(n, false))) << n;
    }
    // The stream without a duration: converted all the same, and no duration told.
    EXPECT_FALSE(entry(9).contains("durata"));
    EXPECT_EQ(entry(9).value("video").toArray(), (QJsonArray{"img_009_web.mp4", 320, 240}));
    EXPECT_GT(meanLuma(album + naming::previewImage(9, false)), 0.25);
    EXPECT_EQ(leftovers(album), QStringList());
    const SiteWalk walk = walkSite(out);
    EXPECT_TRUE(walk.broken.isEmpty()) << walk.report().toStdString();

    // Built again elsewhere, without ffmpeg on the PATH: the cache gives the same files.
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir empty;
    qputenv("PATH", empty.path().toUtf8());
    const QString again = s.root() + "/Ancora/";
    QDir().mkpath(again);
    s.build(again + "index.htm");
    qputenv("PATH", path);
    for (const char *name : {"img_001_web.mp4", "img_002_web.mp4", "img_006_web.m4a", "img_001_anteprima.jpg"})
        EXPECT_EQ(readFile(again + "dir_0001/" + QString::fromLatin1(name)),
                  readFile(album + QString::fromLatin1(name)))
            << name;
    const QJsonObject cached = imagesList(again + "dir_0001/immagini.js");
    for (int n : {1, 2, 3, 4, 5, 6, 9})
        EXPECT_EQ(cached.value(QString::number(n)), list.value(QString::number(n))) << n;
}

// A poster whose screen image cannot be written is told as any web image; the film keeps
// its player without a poster, no preview is left without its screen image, and the next
// build makes the poster rather than take the film from the cache without it.
TEST(Films, APosterThatCannotBeWrittenIsToldAndMadeAgain)
{
    NEEDS_FFMPEG();
    FilmSite s;
    const QString src = s.root() + "/media/";
    makeMedia(src + "gioca.mp4",
              film("640x480", 2) + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"});
    ASSERT_FALSE(HasFatalFailure());
    s.addEntry(src + "gioca.mp4");
    const QString out = s.root() + "/Sito/";
    const QString album = out + "dir_0001/";
    QDir().mkpath(out);
    s.f.fakes.fs.fail(FaultyFileSystem::Whole, album + "img_001_schermo.jpg", err::DiskFull);
    s.f.fakes.messages.defaultAnswer = false;
    s.build(out + "index.htm");

    EXPECT_EQ(
        s.f.fakes.messages.texts(),
        (QStringList{"Errore in registrazione immagini web " + album + "img_001_schermo.jpg\r\r ERR= 61 - Disco pieno",
                     "Visualizzo la pagina creata " + out + "index.htm (S/N) "}));
    QJsonObject entry = imagesList(album + "immagini.js").value("1").toObject();
    EXPECT_FALSE(entry.contains("anteprima"));
    EXPECT_EQ(entry.value("video").toArray().at(0).toString(), "img_001.mp4");
    EXPECT_EQ(QDir(album).entryList({"*_anteprima.jpg", "*_schermo.jpg"}, QDir::Files), QStringList());
    EXPECT_EQ(leftovers(album), QStringList());

    s.f.fakes.fs.faults.clear();
    s.f.fakes.messages.clear();
    s.f.fakes.messages.answers.enqueue(true);  // the page is there: replaced
    s.build(out + "index.htm");
    EXPECT_EQ(s.f.fakes.messages.texts().size(), 2) << s.f.fakes.messages.texts().join("\n|").toStdString();
    entry = imagesList(album + "immagini.js").value("1").toObject();
    EXPECT_EQ(entry.value("anteprima").toArray().at(0).toString(), "img_001_anteprima.jpg");
    EXPECT_EQ(entry.value("schermo").toArray().at(0).toString(), "img_001_schermo.jpg");
    EXPECT_TRUE(QFileInfo::exists(album + "img_001_schermo.jpg"));
}

// A file of the user's at a web version's name keeps its bytes aside; the web version the
// build made is the program's from then on, and a rebuild leaves it where it is.
TEST(Films, AUsersFileAtTheWebVersionsNameIsKeptAside)
{
    NEEDS_FFMPEG();
    FilmSite s;
    const QString src = s.root() + "/media/";
    makeMedia(src + "film.avi", film("320x240", 2) + QStringList{"-c:v", "mpeg4", "-c:a", "libmp3lame"});
    ASSERT_FALSE(HasFatalFailure());
    s.addEntry(src + "film.avi");
    const QString out = s.root() + "/Sito/";
    const QString album = out + "dir_0001/";
    writeFile(album + "img_001_web.mp4", "il mio filmato");
    s.f.fakes.messages.defaultAnswer = false;
    s.build(out + "index.htm");

    EXPECT_EQ(readFile(album + "img_001_web (utente).mp4"), "il mio filmato");
    const QByteArray made = readFile(album + "img_001_web.mp4");
    EXPECT_NE(made, "il mio filmato");
    EXPECT_EQ(imagesList(album + "immagini.js").value("1").toObject().value("video").toArray().at(0).toString(),
              "img_001_web.mp4");
    EXPECT_EQ(leftovers(album), QStringList());

    // The next build knows the web version as its own: nothing more is kept aside.
    s.f.fakes.messages.answers.enqueue(true);  // the page is there: replaced
    s.build(out + "index.htm");
    EXPECT_EQ(QDir(album).entryList({"*utente*"}, QDir::Files), QStringList{"img_001_web (utente).mp4"});
    EXPECT_EQ(readFile(album + "img_001_web.mp4"), made);
}

// Without ffmpeg the build works as it did, and says so once.
TEST(Films, WithoutFfmpeg)
{
    NEEDS_FFMPEG();
    FilmSite s;
    const QString src = s.root() + "/media/";
    makeMedia(src + "film.avi", film("320x240", 1) + QStringList{"-c:v", "mpeg4", "-c:a", "libmp3lame"});
    makeMedia(src + "canto.mp3", lavfi("sine=f=440:d=1") + QStringList{"-c:a", "libmp3lame"});
    ASSERT_FALSE(HasFatalFailure());
    s.addEntry(src + "film.avi");
    s.addEntry(src + "canto.mp3");
    s.addFile("media/nota.txt", "testo");
    const QString out = s.root() + "/Sito/";
    QDir().mkpath(out);
    s.f.fakes.messages.defaultAnswer = false;
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir empty;
    qputenv("PATH", empty.path().toUtf8());
    s.build(out + "index.htm");
    qputenv("PATH", path);

    EXPECT_EQ(s.f.fakes.messages.texts(), QStringList{"Visualizzo la pagina creata " + out + "index.htm (S/N) "});
    EXPECT_TRUE(summary(s).endsWith(", ffmpeg mancante: film e suoni senza versione web")) << summary(s).toStdString();
    EXPECT_TRUE(summary(s).startsWith("3 files in 1 cartella, 0 avvisi")) << summary(s).toStdString();
    const QJsonObject list = imagesList(out + "dir_0001/immagini.js");
    EXPECT_EQ(mediaFields(list.value("1").toObject()), (QJsonObject{{"tipo", "film"}}));
    EXPECT_EQ(mediaFields(list.value("2").toObject()), (QJsonObject{{"tipo", "musica"}}));
    EXPECT_EQ(QDir(out + "dir_0001").entryList({"*_web.*", "*_anteprima.jpg"}, QDir::Files), QStringList());
    const SiteWalk walk = walkSite(out);
    EXPECT_TRUE(walk.broken.isEmpty()) << walk.report().toStdString();
}

// F I N E, or the window closed, while a film is being converted: the program ends within
// a second or so, no web version is left half-written, no ffmpeg goes on, and the site works.
class EndedDuringAConversion : public ::testing::TestWithParam<bool> {};

TEST_P(EndedDuringAConversion, LeavesAWorkingSite)
{
    const bool byFine = GetParam();
    NEEDS_FFMPEG();
    FilmSite s;
    const QString src = s.root() + "/media/";
    makeMedia(src + "lungo.avi", film("1280x720", 30) + QStringList{"-c:v", "mpeg4", "-q:v", "10", "-c:a", "mp2"});
    ASSERT_FALSE(HasFatalFailure());
    s.addEntry(src + "lungo.avi");
    const QString out = s.root() + "/Sito/";
    const QString album = out + "dir_0001/";
    QDir().mkpath(out);
    QElapsedTimer sinceFine;
    bool sawPart = false;
    s.f.fakes.events.hook = [&] {
        if (sinceFine.isValid() || leftovers(album).isEmpty())
            return;
        sawPart = true;
        sinceFine.start();
        if (byFine)
            s.f.click("cmdFINE");
        else
            s.f.window->close();
    };
    s.build(out + "index.htm");
    const qint64 ending = sinceFine.isValid() ? sinceFine.elapsed() : -1;

    ASSERT_TRUE(sawPart) << "the conversion was never seen under way";
    EXPECT_TRUE(s.f.fakes.events.quit);
    EXPECT_GE(ending, 0);
    EXPECT_LT(ending, 2000) << "the build ends soon after the program is told to end";
    EXPECT_EQ(toolChildren(), 0);
    EXPECT_EQ(leftovers(album), QStringList());
    EXPECT_FALSE(QFileInfo::exists(album + naming::webVideo(1, false)));
    EXPECT_EQ(readFile(album + "img_001.avi"), readFile(src + "lungo.avi"));
    EXPECT_TRUE(QFileInfo::exists(out + "index.htm"));
    const SiteWalk walk = walkSite(out);
    EXPECT_TRUE(walk.broken.isEmpty()) << walk.report().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Films, EndedDuringAConversion, ::testing::Values(true, false),
                         [](const testing::TestParamInfo<bool> &p) { return p.param ? "Fine" : "Close"; });

// SIGTERM to the command line's build while a film is converted: it ends within a second
// or so with its exit code for a signal, leaving no half-written web version and no ffmpeg.
TEST(Films, SigtermDuringAConversion)
{
    NEEDS_FFMPEG();
    QTemporaryDir work;
    const QString src = work.path() + "/media/";
    makeMedia(src + "lungo.avi", film("1280x720", 30) + QStringList{"-c:v", "mpeg4", "-q:v", "10", "-c:a", "mp2"});
    ASSERT_FALSE(HasFatalFailure());
    const QString out = work.path() + "/Sito/";
    const QString album = out + "dir_0001/";
    QDir().mkpath(out);
    QProcess build;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", work.path());
    env.remove("XDG_CACHE_HOME");
    build.setProcessEnvironment(env);
    build.start(QStringLiteral(GAL_PROGRAM_DIR "/galventorium"),
                {"--build", "--input", src, "--extension", "avi", "--output", out + "index.htm"});
    ASSERT_TRUE(build.waitForStarted(10000));
    // The web version's own half-written file: the poster's comes and goes before it, and a
    // second look could fall between the two.
    const QString converting = u'.' + naming::webVideo(1, false) + QStringLiteral(".part-");
    const auto underWay = [&] {
        const QStringList parts = leftovers(album);
        return std::any_of(parts.begin(), parts.end(), [&](const QString &p) { return p.startsWith(converting); });
    };
    QElapsedTimer waiting;
    waiting.start();
    bool seen = false;
    while (!(seen = underWay()) && build.state() == QProcess::Running && waiting.elapsed() < 60000)
        build.waitForFinished(10);
    ASSERT_TRUE(seen) << "the conversion was never seen under way";
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    ::kill(pid_t(build.processId()), SIGTERM);
    // The time it takes is the desktop check's and the benchmarks' to tell; here the end
    // must come, with nothing of the conversion left behind.
    ASSERT_TRUE(build.waitForFinished(20000));
    std::printf("ended %lld ms after SIGTERM\n", static_cast<long long>(sinceSignal.elapsed()));
    EXPECT_EQ(build.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(build.exitCode(), 4);
    EXPECT_EQ(processesOn(album), 0) << "an ffmpeg goes on after the program";
    EXPECT_EQ(leftovers(album), QStringList());
    EXPECT_FALSE(QFileInfo::exists(album + naming::webVideo(1, false)));
    const SiteWalk walk = walkSite(out);
    EXPECT_TRUE(walk.broken.isEmpty()) << walk.report().toStdString();
}

// A film past its bounds of time or of bytes: failed, nothing of its web version left,
// its poster kept.
TEST(Films, BoundsOfOneFilm)
{
    NEEDS_FFMPEG();
    QTemporaryDir work;
    const QString copy = work.path() + "/dir_0001/img_001.avi";
    makeMedia(copy, film("640x360", 20) + QStringList{"-c:v", "mpeg4", "-c:a", "mp2"});
    ASSERT_FALSE(HasFatalFailure());
    RealFileSystem fs;
    ListedFiles listed(fs, {});
    const struct {
        const char *name;
        FilmLimits limits;
    } rows[] = {
        {"time", {300, qint64(1) << 30}},
        {"bytes", {600000, 200000}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        std::atomic<bool> cancel = false;
        FilmMaker maker(listed, false, QString(), cancel, 4, row.limits);
        FilmMaker::Made made;
        QElapsedTimer timer;
        timer.start();
        ASSERT_TRUE(maker.make({1, copy, copy, work.path() + "/dir_0001"}, made));
        EXPECT_LT(timer.elapsed(), 60000);
        EXPECT_EQ(maker.failed(), 1);
        EXPECT_EQ(made.entry.kind, media::Kind::Film);
        EXPECT_TRUE(made.entry.video.isEmpty());
        EXPECT_FALSE(made.preview.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(work.path() + "/dir_0001/" + naming::webVideo(1, false)));
        EXPECT_EQ(leftovers(work.path() + "/dir_0001"), QStringList());
    }
}

// The band while films are converted, and the summary after.
TEST(Films, ProgressAndSummary)
{
    FakeProgress p;
    p.buildStarted(3);
    for (int i = 0; i < 3; ++i)
        p.buildFileDone("DIR_0001", true);
    p.clockMs = 10000;
    p.buildFilms(1, 5, 0, false, 90000);
    ProgressModel::View v = p.view();
    EXPECT_EQ(v.line1, "film 2 di 5");
    EXPECT_EQ(std::pair(v.barValue, v.barMaximum), std::pair(1, 5));
    EXPECT_EQ(v.line2, "0:10, restano 1:30");
    p.clockMs = 40000;
    EXPECT_EQ(p.view().line2, "0:40, restano 1:00") << "counted down from when it was told";

    const struct {
        int failed;
        bool missing;
        const char *tail;
    } rows[] = {
        {0, false, "0 avvisi, 0:40"},
        {1, false, "0 avvisi, 0:40, 1 film o suono senza versione web"},
        {3, false, "0 avvisi, 0:40, 3 film o suoni senza versione web"},
        {0, true, "0 avvisi, 0:40, ffmpeg mancante: film e suoni senza versione web"},
    };
    for (const auto &row : rows) {
        p.clockMs = 0;
        p.buildStarted(3);
        for (int i = 0; i < 3; ++i)
            p.buildFileDone("DIR_0001", true);
        p.buildFilms(5, 5, row.failed, row.missing, 0);
        p.clockMs = 40000;
        p.buildEnded();
        EXPECT_TRUE(p.view().line1.endsWith(QString::fromUtf8(row.tail))) << p.view().line1.toStdString();
    }
}

}  // namespace
}  // namespace gal::test
