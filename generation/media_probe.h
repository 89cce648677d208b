#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// Films and sounds as FFmpeg's ffprobe reads them, and FFmpeg's tools run as child
// processes: the arguments go as a list, never through a shell, every file is named with
// the "file:" protocol so that no name is taken for an option or another protocol, and
// every run is bounded in time and stops soon after the build is cancelled.
namespace gal::media {

enum class Kind { None, Film, Sound };

// What a file's name suggests (its row in platform/file_types.h), before anything is read:
// only such files are asked of ffprobe, which then tells what they are.
Kind kindByName(const QString &name);

// The tools on the PATH; empty where they are missing.
struct Tools {
    QString ffmpeg;
    QString ffprobe;
    bool found() const { return !ffmpeg.isEmpty() && !ffprobe.isEmpty(); }
    static Tools onPath();
};

struct Probe {
    bool readable = false;
    Kind kind = Kind::None;
    double duration = -1;  // seconds; below 0 where the file does not tell
    QString demuxer;  // the first of ffprobe's format names ("avi", "mov", "matroska")
    QString brand;  // an MP4 or QuickTime file's major brand ("isom", "qt  ")
    // The first video stream (not a cover picture).
    QString videoCodec;
    QString pixelFormat;
    int width = 0;  // as shown: rotation and the pixels' aspect applied
    int height = 0;
    int rotation = 0;  // degrees, as the file asks the player to turn it
    bool squarePixels = true;
    // The first audio stream.
    QString audioCodec;
};

// The demuxers that the tools are allowed to read: a format that can name other files or
// addresses (playlists, concatenations) is never opened.
bool trustedDemuxer(const QString &demuxer);

// How a file reaches the browser.
enum class Plan {
    AsItIs,  // browsers play the copy
    Remux,  // the streams play, the container does not: copied into MP4
    Transcode,  // a web version of its own: H.264/AAC in MP4, or AAC for a sound
    None,  // nothing the browser can be given
};
Plan planFor(const Probe &probe);

// A child process run to its end, its deadline, or the cancel flag, whichever comes first.
struct Run {
    bool finished = false;  // exited by itself, with status 0
    bool timedOut = false;
    bool cancelled = false;
    QByteArray output;  // standard output, at most the limit given
};
// `onOutput` sees each chunk of standard output as it comes (for ffmpeg's -progress).
Run run(const QString &program, const QStringList &arguments, qint64 deadlineMs, const std::atomic<bool> &cancel,
        const std::function<void(const QByteArray &)> &onOutput = {});

// "file:/the/path": a path for the tools' command lines.
QString fileUrl(const QString &path);

Probe probe(const Tools &tools, const QString &path, const std::atomic<bool> &cancel);

}  // namespace gal::media
