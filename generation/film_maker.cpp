/*
 * Gives each film and sound file of the album what its page needs: a poster in two image sizes,
 * the duration, and a version that browsers can play. ImageMaker::makeFilm() hands a file to
 * FilmMaker::make(), which first tries the cache through fromCache(); failing that, it probes the
 * copy, then runs poster() and webVersion(), and store() keeps the outcome for later builds.
 * Several files may be in work at once: slots bound how many ffmpeg encodings run together, and a
 * mutex guards the seconds from which msLeft() estimates the remaining time. Files reach the site
 * only after the file list has made way for them, and are recorded once written. The destructor
 * removes the scratch folder and trims the cache.
 */
#include "generation/film_maker.h"

#include "generation/album_naming.h"
#include "generation/html_escape.h"
#include "generation/image_cache.h"
#include "generation/image_maker.h"
#include "generation/listed_files.h"
#include "generation/page_run.h"
#include "platform/file_types.h"
#include "platform/native_path.h"
#include "platform/text_rules.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace gal {

namespace {

// Changes whenever the posters or web versions made would differ.
constexpr char cacheVersion[] = "films 1";
// 8 shifted by 30 bits is 8,589,934,592 bytes, or 8 GiB. The qint64 is needed because the value
// does not fit in 32 bits.
constexpr qint64 cacheLimit = qint64(8) << 30;
// Finding and decoding one frame: generous, and still bounded for a file that hides none.
constexpr qint64 posterDeadlineMs = 60'000;
// A frame with more dark pixels than this share (in %) is passed over for the poster.
constexpr int darkShare = 95;
// Bounds both sides of a web version: 3840x2160 becomes 1920x1080, and an upright 2160x3840
// becomes 1080x1920.
constexpr int webSide = 1920;

// The steady clock does not jump when the system time is set, which would spoil the rate worked
// out in msLeft().
qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Seconds to the millisecond, always with a point whatever the locale, as ffmpeg reads them: 60
// gives "60.000".
QString number(double v) { return QString::number(v, 'f', 3); }

// Square pixels first where the film's are not, so that what follows sees it as shown.
QString squared(const media::Probe &p)
{
    // A 720 pixels wide film with a pixel ratio of 12/11 shows as 785.45 wide, and trunc(392.7)*2
    // makes that 784, an even width. The text ends in a comma because callers put further filters
    // right after it.
    return p.squarePixels ? QString() : QStringLiteral("scale='trunc(iw*sar/2)*2':ih,setsar=1,");
}

// Options placed before -i apply to the input. The demuxer found by the probe is forced, so ffmpeg
// does not guess the format again, and the whitelist keeps a file that refers to others from
// opening anything but local files. -nostdin stops ffmpeg from reading the program's own input.
QStringList inputArguments(const media::Probe &p, const QString &input, int threads)
{
    return {QStringLiteral("-nostdin"),
            QStringLiteral("-hide_banner"),
            QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-threads"),
            QString::number(threads),
            QStringLiteral("-protocol_whitelist"),
            QStringLiteral("file"),
            QStringLiteral("-f"),
            p.demuxer,
            QStringLiteral("-i"),
            media::fileUrl(input)};
}

// A missing file gives -1 and an empty one 0, so callers test for more than 0 to cover both.
qint64 fileSize(const QString &path)
{
    struct stat st;
    return ::stat(nativePath(path).constData(), &st) == 0 ? qint64(st.st_size) : -1;
}

// The temporary file lies in the folder of its target, so that the final rename stays within one
// file system and replaces the name in one step. The random part keeps two runs from sharing a
// file.
QString temporaryBeside(const QString &path)
{
    return folderPart(path) + u'.' + fileNamePart(path) + QStringLiteral(".part-")
        + QString::number(QRandomGenerator::global()->generate64(), 16);
}

}  // namespace

// Empty for Kind::None, which has no word.
QString filmKind(const FilmEntry &e)
{
    return e.kind == media::Kind::Film ? filetypes::kindWord(filetypes::Kind::Film)
        : e.kind == media::Kind::Sound ? filetypes::kindWord(filetypes::Kind::Sound)
                                       : QString();
}

// Every field starts with a comma, so the result can only follow a field already written in the
// same JSON object. A film of 12.5 s gives the field "durata" with 12.500.
QByteArray filmFields(const FilmEntry &e, bool withKind)
{
    if (e.kind == media::Kind::None)
        return QByteArray();
    // Only the file name is written, without its folder, in the form linkTarget() gives to links.
    const auto name = [](const QString &path) { return linkTarget(fileNamePart(path)); };
    QByteArray out;
    if (withKind)
        out += ", \"tipo\": \"" + filmKind(e).toLatin1() + "\"";
    // A negative duration means that it is not known, and the field is left out.
    if (e.duration >= 0)
        out += ", \"durata\": " + QByteArray::number(e.duration, 'f', 3);
    if (!e.video.isEmpty())
        out += ", \"video\": [\"" + name(e.video) + "\", " + QByteArray::number(e.videoSize.width) + ", "
            + QByteArray::number(e.videoSize.height) + "]";
    if (!e.audio.isEmpty())
        out += ", \"audio\": \"" + name(e.audio) + "\"";
    return out;
}

// Called by the image maker's worker for a file that no picture loader reads.
bool ImageMaker::makeFilm(const Job &job, Result &result)
{
    // The result is left as it was when the file is neither film nor sound, or the build is
    // cancelled; otherwise it is cleared first, so that nothing from the failed picture attempt
    // stays in it.
    FilmMaker::Made made;
    if (!m_films.make({job.position, job.copy, job.source, job.albumPath}, made))
        return false;
    result = Result();
    result.sizes = made.sizes;
    result.preview = made.preview;
    result.screen = made.screen;
    result.film = made.entry;
    return true;
}

FilmMaker::FilmMaker(const ListedFiles &listed, bool upper, const QString &imageCacheFolder,
                     const std::atomic<bool> &cancel, int cores, Limits limits)
    : m_listed(listed), m_fs(listed.fileSystem()), m_upper(upper), m_cancel(cancel), m_limits(limits),
      m_tools(media::Tools::onPath())
{
    // The films' cache lies beside the images' cache. Without an image cache the path stays empty;
    // keyOf() then gives an empty key, and nothing is looked up or stored.
    if (!imageCacheFolder.isEmpty())
        m_cacheFolder = folderPart(imageCacheFolder) + QStringLiteral("film");
    // hardware_concurrency() may return 0 when the number is not known, hence the lower bound of
    // 1.
    const int n = cores > 0 ? cores : int(std::max(1u, std::thread::hardware_concurrency()));
    // x264 uses a handful of threads well; more films at once use the rest.
    m_slots = std::max(1, n / 4);
    // Sixteen cores give 4 slots of 4 threads, ten give 2 slots of 5, and two give 1 slot of 2.
    m_threadsEach = std::max(1, n / m_slots);
    m_slotsFree = m_slots;
}

FilmMaker::~FilmMaker()
{
    if (!m_scratch.isEmpty())
        QDir(m_scratch).removeRecursively();
    // The cache has grown only if this build stored an entry, so a build that merely read from it
    // skips the scan.
    if (m_stored)
        prune();
}

// Gives -1 while no encoding has started or none has made progress, as there is no rate yet. With
// 60 s of film done in 30,000 ms the rate is 0.002 s per ms, so 120 s still to do give 60,000 ms.
qint64 FilmMaker::msLeft() const
{
    std::lock_guard lock(m_timeMutex);
    if (m_firstStartMs < 0 || m_secondsDone <= 0)
        return -1;
    const double rate = m_secondsDone / double(std::max<qint64>(1, nowMs() - m_firstStartMs));
    return qint64(std::max(0.0, m_secondsToDo - m_secondsDone) / rate);
}

void FilmMaker::takeSlot()
{
    std::unique_lock lock(m_slotMutex);
    // Woken at least every 50 ms, so that a cancelled build does not wait for a slot.
    while (m_slotsFree == 0 && !m_cancel)
        m_slotFreed.wait_for(lock, std::chrono::milliseconds(50));
    // On a cancel this lowers the count even when no slot is free, so a caller must call
    // giveSlot() once after each takeSlot(), also when it gives up.
    --m_slotsFree;
}

void FilmMaker::giveSlot()
{
    {
        std::lock_guard lock(m_slotMutex);
        ++m_slotsFree;
    }
    // Notified after the lock is released, so the woken thread does not run straight into a held
    // mutex.
    m_slotFreed.notify_one();
}

void FilmMaker::failedToWrite(const QString &path, const FsError &error) const
{
    if (m_writeFailed)
        m_writeFailed(path, error);
}

// An FsError tests true when something failed, so the data is written only if giving way
// succeeded, and the file is recorded only if it was written.
bool FilmMaker::place(const QString &path, const QByteArray &data)
{
    // As the pictures' images: a user's file at the name is kept aside, and the record
    // learns of the file.
    FsError e = m_listed.giveWay(path, SiteRecord::sameAs(data));
    if (!e)
        e = m_fs.writeWhole(path, data);
    if (e) {
        failedToWrite(path, e);
        return false;
    }
    m_listed.wrote(path, true);
    return true;
}

// A file of the cache into the site, as place() writes one.
bool FilmMaker::copied(const QString &from, const QString &to)
{
    FsError e = m_listed.giveWay(to, SiteRecord::sameAsFile(from));
    if (!e)
        e = m_fs.copyWhole(from, to);
    if (e) {
        failedToWrite(to, e);
        return false;
    }
    m_listed.wrote(to, true);
    return true;
}

bool FilmMaker::make(const Job &job, Made &made)
{
    // The name of the source decides first, which spares a probe for files that are plainly
    // something else. The probe may correct the kind further down.
    const media::Kind byName = media::kindByName(job.source);
    if (byName == media::Kind::None || m_cancel)
        return false;
    made = Made();
    m_found.fetch_add(1, std::memory_order_relaxed);
    // Returns true even for a failure: the caller learns that the file was a film or sound and has
    // been dealt with, while the failure shows only in the count.
    const auto finish = [&](bool ok) {
        if (!ok)
            m_failed.fetch_add(1, std::memory_order_relaxed);
        m_done.fetch_add(1, std::memory_order_relaxed);
        return true;
    };
    // The key comes from the source, not the copy: the copy is written by the build, so its inode
    // and times say nothing about earlier builds.
    const QByteArray key = keyOf(job.source);
    if (!key.isEmpty() && fromCache(key, job, made))
        return finish(true);
    // fromCache() may have filled in sizes and names before one of its files could not be copied,
    // so everything is cleared before starting anew.
    made = Made();
    made.entry.kind = byName;
    // Asked only after the cache, so files made by an earlier build need no ffmpeg. Missing tools
    // set their own flag and do not count as a failed file.
    if (!m_tools.found()) {
        m_toolsMissing = true;
        m_done.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    const media::Probe probe = media::probe(m_tools, job.copy, m_cancel);
    if (m_cancel)
        return finish(false);
    if (!probe.readable)
        return finish(false);
    made.entry.kind = probe.kind;
    made.entry.duration = probe.duration;
    // A sound file has no poster to write and counts as written, or it could never be stored in
    // the cache.
    const bool posterWritten = probe.kind != media::Kind::Film || poster(job, probe, made);
    const media::Plan plan = media::planFor(probe);
    bool ok = true;
    if (plan == media::Plan::AsItIs) {
        if (probe.kind == media::Kind::Film) {
            made.entry.video = job.copy;
            made.entry.videoSize = {probe.width, probe.height};
        } else {
            made.entry.audio = job.copy;
        }
    } else {
        ok = webVersion(job, probe, plan, made);
    }
    // A poster that could not be written is made again by the next build, not taken from
    // an entry without it.
    if (ok && posterWritten && !m_cancel && !key.isEmpty())
        store(key, made, plan);
    return finish(ok && !m_cancel);
}

// False only when the scratch folder could not be made or an image could not be written. A film
// that yields no frame or no usable image still gives true, so it may be cached without a poster.
bool FilmMaker::poster(const Job &job, const media::Probe &probe, Made &made)
{
    QString scratch;
    {
        // Films in work at the same time share one scratch folder, made by whichever comes first.
        // If making it fails, m_scratch stays empty and the next film tries again.
        std::lock_guard lock(m_scratchMutex);
        if (m_scratch.isEmpty()) {
            const QString base = QDir::tempPath() + QStringLiteral("/galventorium-poster-")
                + QString::number(QRandomGenerator::global()->generate64(), 16);
            if (QDir().mkpath(base))
                m_scratch = base;
        }
        scratch = m_scratch;
    }
    if (scratch.isEmpty())
        return false;
    const QString frame = scratch + u'/' + QString::number(job.position) + u'-'
        + QString::number(QRandomGenerator::global()->generate64(), 16) + QStringLiteral(".png");
    // A film of 600 s is tried from 60 s on. Where the duration is unknown or zero, the search
    // begins at 0.
    const double at = probe.duration > 0 ? probe.duration * 0.1 : 0;
    // From a tenth in, the first frame that is not dark; else the frame there; else the first.
    const struct {
        double at;
        bool light;
    } tries[] = {{at, true}, {at, false}, {0, false}};
    bool got = false;
    for (const auto &t : tries) {
        if (m_cancel)
            break;
        const QStringList args = posterArguments(probe, job.copy, frame, t.at, t.light);
        const media::Run r = media::run(m_tools.ffmpeg, args, posterDeadlineMs, m_cancel);
        // ffmpeg can end normally without writing a picture, for instance when every frame it
        // looked at was dark, so the file's size is checked too.
        if (r.finished && fileSize(frame) > 0) {
            got = true;
            break;
        }
    }
    bool written = true;
    if (got) {
        webimages::Header header = webimages::inspect(frame);
        // The frame is deleted below and never reaches the site, so it cannot serve as the large
        // picture itself.
        header.needsScreenImage = true;
        const webimages::Made images = header.readable() ? webimages::make(frame, header, m_cancel) : webimages::Made();
        if (images.outcome == webimages::Made::Done) {
            webimages::Sizes sizes = images.sizes;
            const QString folder = job.albumPath + u'/';
            const QString preview = folder + naming::previewImage(job.position, m_upper);
            const QString screen =
                sizes.screenIsPreview() ? preview : folder + naming::screenImage(job.position, m_upper);
            written = place(preview, images.preview);
            // The preview goes first and the screen image second; the names are handed on only
            // when both are in place. An empty screen image means there is no second file to
            // write.
            if (written && !images.screen.isEmpty() && !place(screen, images.screen)) {
                m_fs.remove(preview);  // no list names a preview without its screen image
                written = false;
            }
            if (written) {
                made.sizes = sizes;
                made.preview = preview;
                made.screen = screen;
            }
        }
    }
    // Removed after failed tries as well, since a try that was cut off can leave part of a
    // picture.
    QFile::remove(frame);
    return written;
}

QStringList FilmMaker::posterArguments(const media::Probe &probe, const QString &input, const QString &output,
                                       double at, bool skipDark)
{
    // The min() terms keep a small frame from being enlarged, and the aspect option shrinks one
    // side further where the shape demands it.
    const QString fit = QStringLiteral("scale=w='min(%1,iw)':h='min(%1,ih)':force_original_aspect_ratio=decrease")
                            .arg(webimages::screenSide);
    // With amount=0 blackframe marks each frame with its share of dark pixels, and the metadata
    // filter lets through those below darkShare: a frame at 97 is dropped, one at 40 passes.
    const QString light = QStringLiteral("blackframe=amount=0:threshold=32,"
                                         "metadata=mode=select:key=lavfi.blackframe.pblack:value=%1:function=less,")
                              .arg(darkShare);
    // -ss and -t stand before -i, so ffmpeg seeks in the input and reads at most 30 s from there,
    // which bounds the search for a light frame. -frames:v 1 then stops at the first frame that
    // gets through the filters.
    return {QStringLiteral("-nostdin"),
            QStringLiteral("-hide_banner"),
            QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-threads"),
            QStringLiteral("2"),
            QStringLiteral("-protocol_whitelist"),
            QStringLiteral("file"),
            QStringLiteral("-ss"),
            number(at),
            QStringLiteral("-t"),
            QStringLiteral("30"),
            QStringLiteral("-f"),
            probe.demuxer,
            QStringLiteral("-i"),
            media::fileUrl(input),
            QStringLiteral("-map"),
            QStringLiteral("0:v:0"),
            QStringLiteral("-an"),
            QStringLiteral("-sn"),
            QStringLiteral("-dn"),
            QStringLiteral("-vf"),
            squared(probe) + (skipDark ? light : QString()) + fit,
            QStringLiteral("-frames:v"),
            QStringLiteral("1"),
            QStringLiteral("-f"),
            QStringLiteral("image2"),
            QStringLiteral("-c:v"),
            QStringLiteral("png"),
            QStringLiteral("-y"),
            media::fileUrl(output)};
}

QStringList FilmMaker::webVersionArguments(const media::Probe &p, media::Plan plan, const QString &input,
                                           const QString &output, int threads, qint64 maxBytes)
{
    QStringList a = inputArguments(p, input, threads);
    // -progress pipe:1 writes the lines that webVersion() reads to follow the encoding.
    // -map_metadata -1 leaves the source's tags out of the published file.
    a << QStringLiteral("-nostats") << QStringLiteral("-progress") << QStringLiteral("pipe:1")
      << QStringLiteral("-map_metadata") << QStringLiteral("-1") << QStringLiteral("-sn") << QStringLiteral("-dn");
    if (p.kind == media::Kind::Sound) {
        a << QStringLiteral("-map") << QStringLiteral("0:a:0") << QStringLiteral("-vn") << QStringLiteral("-c:a")
          << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("160k") << QStringLiteral("-ac")
          << QStringLiteral("2");
    } else {
        // The question mark makes the sound track optional; without it a silent film would fail.
        a << QStringLiteral("-map") << QStringLiteral("0:v:0") << QStringLiteral("-map") << QStringLiteral("0:a:0?");
        // The streams already suit the web and only the container changes, so nothing is encoded
        // and no filter may be given.
        if (plan == media::Plan::Remux) {
            a << QStringLiteral("-c") << QStringLiteral("copy");
        } else {
            // 1280x720 stays as it is, and 4000x1000 becomes 1920x480. Both sides must be even
            // because yuv420p stores colour at half the width and height. -crf sets the quality,
            // while -maxrate and -bufsize cap the bit rate of busy scenes.
            a << QStringLiteral("-vf")
              << squared(p)
                    + QStringLiteral("scale=w='min(%1,iw)':h='min(%1,ih)':force_original_aspect_ratio=decrease:"
                                     "force_divisible_by=2,format=yuv420p")
                          .arg(webSide)
              << QStringLiteral("-fpsmax") << QStringLiteral("60") << QStringLiteral("-c:v")
              << QStringLiteral("libx264") << QStringLiteral("-preset") << QStringLiteral("veryfast")
              << QStringLiteral("-crf") << QStringLiteral("23") << QStringLiteral("-maxrate") << QStringLiteral("6M")
              << QStringLiteral("-bufsize") << QStringLiteral("12M") << QStringLiteral("-profile:v")
              << QStringLiteral("high") << QStringLiteral("-level:v") << QStringLiteral("4.2")
              << QStringLiteral("-threads") << QString::number(threads) << QStringLiteral("-c:a")
              << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("128k") << QStringLiteral("-ac")
              << QStringLiteral("2");
        }
    }
    // The format is named because the temporary file's ending tells ffmpeg nothing. +faststart
    // moves the index to the front of the file, so that playback can begin before all of it has
    // loaded.
    a << QStringLiteral("-fs") << QString::number(maxBytes) << QStringLiteral("-movflags")
      << QStringLiteral("+faststart") << QStringLiteral("-f") << QStringLiteral("mp4") << QStringLiteral("-y")
      << media::fileUrl(output);
    return a;
}

bool FilmMaker::webVersion(const Job &job, const media::Probe &probe, media::Plan plan, Made &made)
{
    const bool film = probe.kind == media::Kind::Film;
    const QString target = job.albumPath + u'/'
        + (film ? naming::webVideo(job.position, m_upper) : naming::webAudio(job.position, m_upper));
    // A file of the user's list is never replaced. Asking before the encoding saves the work, and
    // the question is put again just before the rename.
    if (m_listed.holds(target))
        return false;
    const QString part = temporaryBeside(target);
    const double seconds = std::max(0.0, probe.duration);
    {
        // Added before the wait for a slot, so that the estimate includes films still queued.
        std::lock_guard lock(m_timeMutex);
        m_secondsToDo += seconds;
    }
    takeSlot();
    if (m_cancel) {
        giveSlot();
        return false;
    }
    {
        std::lock_guard lock(m_timeMutex);
        if (m_firstStartMs < 0)
            m_firstStartMs = nowMs();
    }
    // ffmpeg tells how far it is on its standard output, a "key=value" a line.
    double counted = 0;
    // Output comes in chunks that may end in the middle of a line; the unfinished rest waits here
    // for the next chunk.
    QByteArray pending;
    const auto onOutput = [&](const QByteArray &chunk) {
        pending += chunk;
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(nl).trimmed();
            pending.remove(0, nl + 1);
            if (!line.startsWith("out_time_us="))
                continue;
            bool ok = false;
            // "out_time_us=2500000" means 2.5 s. The value is capped at the probed duration, so
            // one film never adds more than it put into m_secondsToDo.
            const double at = std::min(seconds, line.mid(12).toLongLong(&ok) / 1e6);
            // A value that is not a number, or one that does not go forward, adds nothing.
            if (ok && at > counted) {
                std::lock_guard lock(m_timeMutex);
                m_secondsDone += at - counted;
                counted = at;
            }
        }
    };
    const media::Run r = media::run(
        m_tools.ffmpeg, webVersionArguments(probe, plan, job.copy, part, m_threadsEach, m_limits.bytesPerFilm),
        m_limits.msPerFilm, m_cancel, onOutput);
    // Given back as soon as ffmpeg ends; the checks and the rename below need few threads.
    giveSlot();
    {
        std::lock_guard lock(m_timeMutex);
        // Whatever was not reported counts as done, also after a failure, or the estimate would go
        // on waiting for it: 10 s with 9.2 s counted adds 0.8 s.
        m_secondsDone += seconds - counted;
    }
    // -fs ends the output at the bound as if the film ended there: a web version that
    // reached it is cut short.
    const qint64 size = fileSize(part);
    // The margin is 65,536 bytes, so a file that stops just short of the bound also counts as cut.
    bool ok = r.finished && size > 0 && size < m_limits.bytesPerFilm - (qint64(1) << 16) && !m_cancel;
    media::Probe out;
    if (ok) {
        // The output is probed as well, because a normal end does not prove that the expected
        // codec is in it. This holds for remuxed films too, and it gives the final size after
        // scaling.
        out = media::probe(m_tools, part, m_cancel);
        ok = out.readable && (film ? out.videoCodec == u"h264" : out.audioCodec == u"aac");
    }
    // Named as the pictures' images are written: a user's file at the name is kept aside
    // (a write-protected one is not replaced), and the record learns of the file.
    ok = ok && !m_listed.holds(target);
    if (ok) {
        const FsError e = m_listed.giveWay(target, SiteRecord::sameAsFile(part));
        if (e)
            failedToWrite(target, e);
        ok = !e && ::rename(nativePath(part).constData(), nativePath(target).constData()) == 0;
    }
    // Every failure after the encoding ends here, so no partial file stays in the album folder.
    if (!ok) {
        ::unlink(nativePath(part).constData());
        return false;
    }
    m_listed.wrote(target, true);
    if (film) {
        made.entry.video = target;
        made.entry.videoSize = {out.width, out.height};
    } else {
        made.entry.audio = target;
    }
    return true;
}

// As the images' cache keys a file: device, inode (which a rename keeps), size and time of change.
QByteArray FilmMaker::keyOf(const QString &path) const
{
    struct stat st;
    // An empty key means that the file is neither looked up nor stored: there is no cache, or the
    // path is not a regular file that can be read about.
    if (m_cacheFolder.isEmpty() || ::stat(nativePath(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QByteArray();
    // cacheVersion is part of the identity, so changing it makes all older entries unreachable;
    // they leave the cache through prune().
    const QByteArray identity = QByteArray(cacheVersion) + ' ' + QByteArray::number(quint64(st.st_dev)) + ' '
        + QByteArray::number(quint64(st.st_ino)) + ' ' + QByteArray::number(qint64(st.st_size)) + ' '
        + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' + QByteArray::number(qint64(st.st_mtim.tv_nsec));
    // SHA-1 in hex is 40 characters long, the length by which prune() groups the files of an
    // entry.
    return QCryptographicHash::hash(identity, QCryptographicHash::Sha1).toHex();
}

QString FilmMaker::cachePath(const QByteArray &key, const char *suffix) const
{
    return m_cacheFolder + u'/' + QString::fromLatin1(key) + QLatin1String(suffix);
}

namespace {
QJsonArray sizeArray(const webimages::Size &s) { return {s.width, s.height}; }
webimages::Size sizeOf(const QJsonValue &v)
{
    // A missing or malformed value reads as 0 by 0, since Qt gives 0 for array places that are not
    // there.
    const QJsonArray a = v.toArray();
    return {a.at(0).toInt(), a.at(1).toInt()};
}
}  // namespace

// The files first, the entry that names them last, so that a build ended in between
// leaves no entry without its files.
void FilmMaker::store(const QByteArray &key, const Made &made, media::Plan plan)
{
    const FilmEntry &e = made.entry;
    QJsonObject o;
    // 1 stands for a film and 2 for a sound. fromCache() refuses other values, including the 0
    // that a damaged entry reads as.
    o[u"kind"] = e.kind == media::Kind::Film ? 1 : 2;
    o[u"duration"] = e.duration;
    o[u"asItIs"] = plan == media::Plan::AsItIs;
    o[u"videoSize"] = sizeArray(e.videoSize);
    if (!made.preview.isEmpty()) {
        // These helpers return an error that tests true, so a failed copy ends the method before
        // the entry is written, and the cache simply misses next time.
        if (copyToCache(m_fs, made.preview, cachePath(key, "-a.jpg")))
            return;
        if (made.screen != made.preview && copyToCache(m_fs, made.screen, cachePath(key, "-s.jpg")))
            return;
        o[u"poster"] =
            QJsonArray{sizeArray(made.sizes.preview), sizeArray(made.sizes.screen), sizeArray(made.sizes.original)};
    }
    const QString web = e.kind == media::Kind::Film ? e.video : e.audio;
    // A file played as it is needs no copy in the cache, since each build has its own copy in the
    // album.
    if (plan != media::Plan::AsItIs && copyToCache(m_fs, web, cachePath(key, "-w")))
        return;
    if (!writeToCache(m_fs, cachePath(key, ".json"), QJsonDocument(o).toJson(QJsonDocument::Compact)))
        m_stored = true;
}

bool FilmMaker::fromCache(const QByteArray &key, const Job &job, Made &made)
{
    QByteArray json;
    if (m_fs.readWhole(cachePath(key, ".json"), json, 1 << 20))
        return false;
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    const int kind = o.value(u"kind").toInt();
    if (kind != 1 && kind != 2)
        return false;
    FilmEntry &e = made.entry;
    e.kind = kind == 1 ? media::Kind::Film : media::Kind::Sound;
    // A missing duration becomes -1, which filmFields() leaves out.
    e.duration = o.value(u"duration").toDouble(-1);
    const QString folder = job.albumPath + u'/';
    if (o.contains(u"poster")) {
        const QJsonArray p = o.value(u"poster").toArray();
        made.sizes = {sizeOf(p.at(0)), sizeOf(p.at(1)), sizeOf(p.at(2))};
        // The cache holds no site names. They are formed from this build's position, so a film
        // stored when it was third can be placed as seventh.
        made.preview = folder + naming::previewImage(job.position, m_upper);
        made.screen = made.sizes.screenIsPreview() ? made.preview : folder + naming::screenImage(job.position, m_upper);
        if (!copied(cachePath(key, "-a.jpg"), made.preview)
            || (made.screen != made.preview && !copied(cachePath(key, "-s.jpg"), made.screen)))
            return false;
    }
    // Stays the album's own copy unless a web version was stored.
    QString playable = job.copy;
    if (!o.value(u"asItIs").toBool()) {
        playable =
            folder + (kind == 1 ? naming::webVideo(job.position, m_upper) : naming::webAudio(job.position, m_upper));
        if (!copied(cachePath(key, "-w"), playable))
            return false;
    }
    if (kind == 1) {
        e.video = playable;
        e.videoSize = sizeOf(o.value(u"videoSize"));
    } else {
        e.audio = playable;
    }
    // The time of the .json file is what prune() takes as the entry's last use, so a hit must
    // renew it.
    m_fs.touch(cachePath(key, ".json"));
    return true;
}

// The entries used longest ago go until the cache holds at most its limit.
void FilmMaker::prune() const
{
    struct Kept {
        qint64 bytes = 0;
        qint64 used = 0;
    };
    QHash<QString, Kept> entries;
    qint64 total = 0;
    m_fs.listAll(m_cacheFolder, [&](const QString &name, const EntryStatus &st) {
        // Hidden names and anything but regular files are neither counted nor removed.
        if (name.startsWith(u'.') || !st.regular)
            return;
        Kept &k = entries[name.left(40)];
        k.bytes += st.size;
        total += st.size;
        // Files left without their .json keep a use time of 0, so they sort first and go first.
        if (name.endsWith(QLatin1String(".json")))
            k.used = st.modifiedNs;
    });
    if (total <= cacheLimit)
        return;
    QList<std::pair<qint64, QString>> byUse;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        byUse.append({it->used, it.key()});
    std::sort(byUse.begin(), byUse.end());
    for (const auto &[used, key] : std::as_const(byUse)) {
        // Trimming goes on down to nine tenths of the limit, about 7.2 GiB, so that the next few
        // films stored do not set it off again.
        if (total <= cacheLimit / 10 * 9)
            break;
        // The .json goes first, so a removal that is broken off leaves no entry naming files that
        // are gone.
        for (const char *suffix : {".json", "-a.jpg", "-s.jpg", "-w"})
            m_fs.remove(cachePath(key.toLatin1(), suffix));
        total -= entries.value(key).bytes;
    }
}

}  // namespace gal
