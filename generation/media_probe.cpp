/*
 * Asks ffprobe what a film or a sound holds and decides whether the file can serve as it is, needs
 * only another container, or must be transcoded. probe starts ffprobe through run and fills a
 * Probe from its JSON; planFor then decides from that Probe alone, without opening the file. Where
 * the tools are absent, the run fails or the demuxer is not in the accepted set, probe returns
 * before it sets readable, and planFor answers Plan::None. run blocks its caller, but watches the
 * cancel flag and the deadline while the child works.
 */
#include "generation/media_probe.h"

#include "platform/file_types.h"
#include "platform/text_rules.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <cmath>

namespace gal::media {

namespace {

// ffprobe reads a header and a few packets: a second is plenty, ten are generous.
constexpr qint64 probeDeadlineMs = 10'000;

// The nearest even number, never below 2, as 4:2:0 video needs even sizes: 1023.4 is halved to
// 511.7, rounded to 512 and doubled to 1024.
int evenRound(double v) { return std::max(2, int(std::lround(v / 2)) * 2); }

}  // namespace

Kind kindByName(const QString &name)
{
    const filetypes::FileType *t = filetypes::byName(fileNamePart(trimBlanks(name)));
    if (t && t->kind == filetypes::Kind::Film)
        return Kind::Film;
    if (t && t->kind == filetypes::Kind::Sound)
        return Kind::Sound;
    return Kind::None;
}

#if defined(__SANITIZE_THREAD__)
#define GAL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define GAL_THREAD_SANITIZER 1
#endif
#endif

Tools Tools::onPath()
{
    Tools t;
#ifdef GAL_THREAD_SANITIZER
    // ThreadSanitizer does not follow a child started from a process of many threads (it
    // loses the joins that follow, and a forked child dies): its build runs without the
    // tools, as on a machine without FFmpeg.
#else
    t.ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    t.ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
#endif
    return t;
}

bool trustedDemuxer(const QString &demuxer)
{
    static const QSet<QString> trusted{
        QStringLiteral("avi"),   QStringLiteral("mpeg"), QStringLiteral("mpegts"),   QStringLiteral("mpegvideo"),
        QStringLiteral("asf"),   QStringLiteral("mov"),  QStringLiteral("matroska"), QStringLiteral("flv"),
        QStringLiteral("ogg"),   QStringLiteral("wav"),  QStringLiteral("w64"),      QStringLiteral("mp3"),
        QStringLiteral("aac"),   QStringLiteral("flac"), QStringLiteral("amr"),      QStringLiteral("amrnb"),
        QStringLiteral("amrwb"), QStringLiteral("aiff"), QStringLiteral("au"),       QStringLiteral("dv"),
        QStringLiteral("rm"),    QStringLiteral("mxf"),  QStringLiteral("wv"),       QStringLiteral("ac3"),
        QStringLiteral("m4v"),   QStringLiteral("h264"), QStringLiteral("hevc")};
    return trusted.contains(demuxer);
}

Plan planFor(const Probe &p)
{
    if (!p.readable || p.kind == Kind::None)
        return Plan::None;
    const bool mp4Family = p.demuxer == u"mov";
    // A major brand has four characters, padded with blanks ("qt  "), so it is trimmed before the
    // comparison.
    const bool quickTime = mp4Family && p.brand.trimmed() == u"qt";
    if (p.kind == Kind::Film) {
        const bool plainH264 = p.videoCodec == u"h264" && (p.pixelFormat == u"yuv420p" || p.pixelFormat == u"yuvj420p");
        const bool mp4Audio = p.audioCodec.isEmpty() || p.audioCodec == u"aac" || p.audioCodec == u"mp3";
        // H.264 with AAC serves as it is in an MP4; in Matroska or QuickTime the streams are kept
        // and only the container changes. With AC-3 sound it falls through to a transcode. An
        // empty audio codec means a silent film, which passes.
        if (plainH264 && mp4Audio)
            return mp4Family && !quickTime ? Plan::AsItIs : Plan::Remux;
        const bool webmVideo = p.videoCodec == u"vp8" || p.videoCodec == u"vp9" || p.videoCodec == u"av1";
        const bool webmAudio = p.audioCodec.isEmpty() || p.audioCodec == u"opus" || p.audioCodec == u"vorbis";
        // The demuxer does not tell WebM from other Matroska files, so the codecs decide: VP9 with
        // Opus passes, VP9 with AAC is transcoded.
        if (p.demuxer == u"matroska" && webmVideo && webmAudio)
            return Plan::AsItIs;
        return Plan::Transcode;
    }
    // Container and codec must match as a pair, and a sound is never remuxed: AAC in a Matroska
    // file is transcoded.
    const QString &a = p.audioCodec;
    const bool plays = (p.demuxer == u"mp3" && a == u"mp3") || (p.demuxer == u"aac" && a == u"aac")
        || (p.demuxer == u"flac" && a == u"flac") || (p.demuxer == u"wav" && a.startsWith(u"pcm_"))
        || (p.demuxer == u"ogg" && (a == u"vorbis" || a == u"opus" || a == u"flac"))
        || (mp4Family && (a == u"aac" || a == u"mp3" || a == u"alac"));
    return plays ? Plan::AsItIs : Plan::Transcode;
}

// With the prefix, FFmpeg takes neither a colon in the name for a protocol nor a leading dash for
// an option.
QString fileUrl(const QString &path) { return QStringLiteral("file:") + path; }

Run run(const QString &program, const QStringList &arguments, qint64 deadlineMs, const std::atomic<bool> &cancel,
        const std::function<void(const QByteArray &)> &onOutput)
{
    Run r;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    // A program that does not start within five seconds gives a Run with no output and finished
    // not set.
    if (!process.waitForStarted(5000))
        return r;
    QElapsedTimer clock;
    clock.start();
    // A short wait per round, so that a cancelled build ends the child well within a second.
    for (;;) {
        process.waitForFinished(50);
        // Read before the state is tested, so that what the child wrote just before it ended is
        // still collected.
        const QByteArray chunk = process.readAllStandardOutput();
        if (!chunk.isEmpty()) {
            r.output += chunk;
            if (onOutput)
                onOutput(chunk);
        }
        if (process.state() == QProcess::NotRunning)
            break;
        // Cancelling goes before the deadline, so only one of the two flags is set. Either way the
        // child is killed and waited for, and the output returned may be cut short.
        if (cancel.load(std::memory_order_relaxed))
            r.cancelled = true;
        else if (clock.elapsed() > deadlineMs)
            r.timedOut = true;
        else
            continue;
        process.kill();
        process.waitForFinished(2000);
        return r;
    }
    // A crash or an exit code other than 0 leaves finished false, even though output may have
    // come; callers must test it before they use the output.
    r.finished = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return r;
}

Probe probe(const Tools &tools, const QString &path, const std::atomic<bool> &cancel)
{
    Probe p;
    if (!tools.found())
        return p;
    // The whitelist lets ffprobe open local files only, so a file that refers to a network address
    // cannot make it connect.
    const Run r = run(tools.ffprobe,
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-protocol_whitelist"),
                       QStringLiteral("file"), QStringLiteral("-print_format"), QStringLiteral("json"),
                       QStringLiteral("-show_format"), QStringLiteral("-show_streams"), fileUrl(path)},
                      probeDeadlineMs, cancel);
    if (!r.finished)
        return p;
    const QJsonObject root = QJsonDocument::fromJson(r.output).object();
    const QJsonObject format = root.value(u"format").toObject();
    // ffprobe names a demuxer by a list of formats, such as "mov,mp4,m4a,3gp,3g2,mj2"; the first
    // name stands for all, so MP4 and QuickTime both become "mov" and WebM becomes "matroska".
    p.demuxer = format.value(u"format_name").toString().section(u',', 0, 0);
    if (!trustedDemuxer(p.demuxer))
        return p;
    p.brand = format.value(u"tags").toObject().value(u"major_brand").toString();
    bool ok = false;
    // The duration comes as text. Where it is missing or no positive number, p.duration stays
    // negative, which lets the streams below supply it.
    const double duration = format.value(u"duration").toString().toDouble(&ok);
    if (ok && std::isfinite(duration) && duration > 0)
        p.duration = duration;
    bool video = false, audio = false;
    for (const QJsonValue &v : root.value(u"streams").toArray()) {
        const QJsonObject s = v.toObject();
        const QString type = s.value(u"codec_type").toString();
        // A cover picture inside a sound file is listed as a video stream too; passing over it
        // keeps an MP3 with a cover a sound. Of the real video streams, the first with a valid
        // size is used.
        if (type == u"video" && !video && s.value(u"disposition").toObject().value(u"attached_pic").toInt() == 0) {
            const int w = s.value(u"width").toInt(), h = s.value(u"height").toInt();
            if (w <= 0 || h <= 0)
                continue;
            video = true;
            p.videoCodec = s.value(u"codec_name").toString();
            p.pixelFormat = s.value(u"pix_fmt").toString();
            double shownWidth = w;
            const QString sar = s.value(u"sample_aspect_ratio").toString();
            const double sarNum = sar.section(u':', 0, 0).toDouble(), sarDen = sar.section(u':', 1, 1).toDouble();
            // Pixels that are not square stretch the width: 720 across at 16:15 is shown as 768. A
            // missing ratio or "0:1" reads as 0 and counts as square.
            if (sarNum > 0 && sarDen > 0 && sarNum != sarDen) {
                p.squarePixels = false;
                shownWidth = w * sarNum / sarDen;
            }
            for (const QJsonValue &sd : s.value(u"side_data_list").toArray())
                if (sd.toObject().contains(u"rotation"))
                    p.rotation = sd.toObject().value(u"rotation").toInt();
            // The tag turns clockwise and the side data counterclockwise, hence the minus: a tag
            // of 90 becomes -90. It is read only where the side data gave no turn.
            if (p.rotation == 0)
                p.rotation = -s.value(u"tags").toObject().value(u"rotate").toString().toInt();
            // The remainder keeps its sign in C++, so 360 is added before the second one: -90
            // becomes 270.
            p.rotation = ((p.rotation % 360) + 360) % 360;
            const bool turned = p.rotation == 90 || p.rotation == 270;
            const int across = p.squarePixels ? w : evenRound(shownWidth);
            // The stretch applies to the stored width, before the turn: 1920 by 1080 turned by 270
            // gives a width of 1080 and a height of 1920.
            p.width = turned ? h : across;
            p.height = turned ? across : h;
            if (p.duration < 0) {
                const double d = s.value(u"duration").toString().toDouble(&ok);
                if (ok && d > 0)
                    p.duration = d;
            }
        } else if (type == u"audio" && !audio) {
            audio = true;
            p.audioCodec = s.value(u"codec_name").toString();
            if (p.duration < 0) {
                const double d = s.value(u"duration").toString().toDouble(&ok);
                if (ok && d > 0)
                    p.duration = d;
            }
        }
    }
    // The streams decide, whatever the name promised: a film's container that holds only audio is
    // a sound, and one with neither stream stays unreadable.
    p.kind = video ? Kind::Film : audio ? Kind::Sound : Kind::None;
    p.readable = p.kind != Kind::None;
    return p;
}

}  // namespace gal::media
