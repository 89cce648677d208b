#pragma once

#include "generation/media_probe.h"
#include "generation/web_images.h"
#include "platform/file_system.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace gal {

class ListedFiles;

// What the folder's list tells of a film or a sound, beside its poster.
struct FilmEntry {
    media::Kind kind = media::Kind::None;
    double duration = -1;  // seconds; below 0 where unknown
    QString video;  // the file the page plays, in the album folder: the copy or its web version
    webimages::Size videoSize;
    QString audio;
};

// The list's fields of one film or sound ("tipo" where `withKind`, "durata", "video",
// "audio"), each beginning with ", "; empty for a picture.
QByteArray filmFields(const FilmEntry &entry, bool withKind = true);
// "film" or "musica"; empty for a picture.
QString filmKind(const FilmEntry &entry);

// The bounds of one film's web version: the time its conversion may take, the bytes it may write.
struct FilmLimits {
    qint64 msPerFilm = 30 * 60 * 1000;
    qint64 bytesPerFilm = qint64(4) << 30;
};

// Posters and web versions of the films and sounds that a build hands the image maker,
// made by FFmpeg's tools as child processes. A poster is a frame from a tenth into the
// film, not a dark one, made into the two web images of a picture; a web version is made
// where browsers do not play the copy, on at most a few processes at once with several
// threads each, so that all of them together take about the cores. Each film is bounded
// in time and in the bytes it writes; a film that passes a bound, or that the tools
// cannot read, is told as failed and keeps its poster where it has one. Kept in a cache of
// its own keyed by the listed file's identity, beside the images' cache.
class FilmMaker {
public:
    using Limits = FilmLimits;
    struct Job {
        int position = 0;
        QString copy;
        QString source;
        QString albumPath;
    };
    struct Made {
        FilmEntry entry;
        webimages::Sizes sizes;  // of the poster
        QString preview;  // empty: no poster
        QString screen;
    };

    // cores 0: those of the machine. The tools are looked up on the PATH.
    FilmMaker(const ListedFiles &listed, bool upper, const QString &imageCacheFolder, const std::atomic<bool> &cancel,
              int cores = 0, Limits limits = Limits{});
    ~FilmMaker();

    // False where the file is no film and no sound, by its name or as the tools read it.
    bool make(const Job &job, Made &made);
    // Told of every poster image of the site that cannot be written, from the worker.
    void onWriteFailure(std::function<void(const QString &path, const FsError &error)> told)
    {
        m_writeFailed = std::move(told);
    }

    // For progress displays, from any thread.
    int found() const { return m_found.load(std::memory_order_relaxed); }
    int done() const { return m_done.load(std::memory_order_relaxed); }
    int failed() const { return m_failed.load(std::memory_order_relaxed); }
    // A film or a sound was met where the tools are missing.
    bool toolsMissing() const { return m_toolsMissing.load(std::memory_order_relaxed); }
    // Milliseconds that the web versions known so far still take, about; -1: not known yet.
    qint64 msLeft() const;

    // How many web versions run at once, and the threads of each.
    int processes() const { return m_slots; }
    int threadsEach() const { return m_threadsEach; }

    // The arguments of ffmpeg for a poster's frame (a PNG) from `at` seconds in, the first
    // that is not dark where `skipDark`.
    static QStringList posterArguments(const media::Probe &probe, const QString &input, const QString &output,
                                       double at, bool skipDark);
    // The arguments of ffmpeg for a web version of `input` into `output`, as the build
    // runs it (the benchmark runs the same by hand).
    static QStringList webVersionArguments(const media::Probe &probe, media::Plan plan, const QString &input,
                                           const QString &output, int threads, qint64 maxBytes);

private:
    // False where the poster's images were made and could not be written.
    bool poster(const Job &job, const media::Probe &probe, Made &made);
    bool webVersion(const Job &job, const media::Probe &probe, media::Plan plan, Made &made);
    bool fromCache(const QByteArray &key, const Job &job, Made &made);
    void store(const QByteArray &key, const Made &made, media::Plan plan);
    QByteArray keyOf(const QString &path) const;
    QString cachePath(const QByteArray &key, const char *suffix) const;
    bool place(const QString &path, const QByteArray &data);
    bool copied(const QString &from, const QString &to);
    void failedToWrite(const QString &path, const FsError &error) const;
    void takeSlot();
    void giveSlot();
    void prune() const;

    const ListedFiles &m_listed;
    FileSystem &m_fs;
    std::function<void(const QString &path, const FsError &error)> m_writeFailed;
    const bool m_upper;
    const std::atomic<bool> &m_cancel;
    const Limits m_limits;
    const media::Tools m_tools;
    QString m_cacheFolder;
    std::mutex m_scratchMutex;
    QString m_scratch;  // the poster frames, before they become web images
    int m_slots = 1;
    int m_threadsEach = 1;
    std::atomic<int> m_found = 0;
    std::atomic<int> m_done = 0;
    std::atomic<int> m_failed = 0;
    std::atomic<bool> m_toolsMissing = false;
    std::atomic<bool> m_stored = false;

    std::mutex m_slotMutex;
    std::condition_variable m_slotFreed;
    int m_slotsFree = 1;

    // For the time left: the seconds of film to convert, those converted, and since when.
    mutable std::mutex m_timeMutex;
    double m_secondsToDo = 0;
    double m_secondsDone = 0;
    qint64 m_firstStartMs = -1;
};

}  // namespace gal
