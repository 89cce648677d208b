#pragma once

#include "generation/film_maker.h"
#include "generation/folder_data.h"
#include "generation/image_cache.h"
#include "generation/web_images.h"

#include <QMap>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace gal {

class ListedFiles;

// Makes the preview and the screen image of every copy a build hands it, on worker
// threads, one image per core, while the build goes on with its copies and pages. When
// all files of a closed album folder are done, the folder gets its list of images
// (naming::imagesData) from which its menu and picture pages take them. A file that no
// trusted loader reads, or that fails to decode, gets no images and no entry in the list:
// the pages then show the copy or the file's icon.
//
// Bounded: the queue holds a few jobs per worker, and the pixels that the workers decode
// at the same time stay within a share of the memory. No image is ever written onto a
// listed file, nor left half-written under its name.
class ImageMaker {
public:
    struct Job {
        int folder = 0;
        int position = 0;
        QString copy;  // the file decoded
        QString source;  // the listed file it was copied from, for the cache
        QString albumPath;  // the album folder, without a closing "/"
        QString listed;  // the entry as the list holds it, for the site's data
    };

    // threads 0: one per core.
    ImageMaker(const ListedFiles &listed, bool upper, const QString &cacheFolder, int threads = 0);
    // Cancels what is left and waits for the workers.
    ~ImageMaker();

    // Whether a file whose first bytes these are (StagedCopy::head), listed as `source`, is
    // one for the workers: a picture by its bytes, or a film or a sound by its name, which
    // ffprobe is then asked about. Any other file only gives its facts to the list.
    static bool wants(const QByteArray &head, const QString &source);
    // A file the workers need not look at: its facts for the folder's list, at once.
    void addWithoutImages(const Job &job);
    // False while the queue is full.
    bool tryAdd(Job job);
    // Returns once the queue has room, or after `ms` milliseconds.
    void waitForRoom(int ms);
    // No more files come for this folder.
    void folderClosed(int folder, const QString &albumPath);
    // Where a folder's list is due at its closing, on the caller's thread, it is handed to
    // `beside` to write (the site's writer, by folder); none: written there and then.
    using Beside = std::function<void(int folder, std::function<void()> write)>;
    void writeListsWith(Beside beside) { m_beside = std::move(beside); }
    // True once every job added is done and the lists of the closed folders are written.
    bool waitUntilDone(int ms);
    // Stops soon: no further job is started, the images being decoded are given up; the
    // folders closed get the list of what was done.
    void cancel();

    // For progress displays, from any thread: the jobs added and finished, and of these
    // the pictures found (the files a loader reads, known once a worker looked at them)
    // and those whose images are made.
    int added() const { return m_added.load(std::memory_order_relaxed); }
    int finished() const { return m_finished.load(std::memory_order_relaxed); }
    int picturesFound() const { return m_picturesFound.load(std::memory_order_relaxed); }
    int picturesMade() const { return m_picturesMade.load(std::memory_order_relaxed); }
    const FilmMaker &films() const { return m_films; }

    // The first web image or list of images of the site that could not be written (the
    // file then has no images in the list, the folder no list), with its failure; from any
    // thread. A file of the list at the name counts as failed, as for a copy.
    struct WriteFailure {
        QString path;
        FsError error;
    };
    std::optional<WriteFailure> writeFailure() const;
    // The same, once: none after it was given.
    std::optional<WriteFailure> untoldWriteFailure();

    // A file's web images, by their names in the album folder (the copy's own name where
    // the copy serves as the preview), with their sizes.
    struct Result {
        webimages::Sizes sizes;
        QString preview;
        QString screen;  // empty: the copy serves
        FilmEntry film;  // a film's or a sound's; its poster is the preview and the screen image
        QByteArray cacheKey;  // the cache's key of the file the images came from; empty: none
    };
    // The list of one folder, by position, as the menu and the picture pages read it.
    static QByteArray imagesData(const QMap<int, Result> &results, const QMap<int, folderdata::FileFacts> &facts = {});
    // The site's data of the album folders whose lists are written, by folder number.
    QByteArray siteData();

private:
    struct Folder {
        QString albumPath;
        int pending = 0;
        bool closed = false;
        QMap<int, Result> results;
        QMap<int, folderdata::FileFacts> facts;  // of every file, a picture or not
    };
    void work();
    void spinForJob();
    bool make(const Job &job, Result &result);
    bool fromCache(const Job &job, const QByteArray &key, Result &result);
    // A file that is no picture: its poster and web version where it is a film or a sound.
    bool makeFilm(const Job &job, Result &result);
    Result named(const Job &job, const webimages::Sizes &sizes) const;
    bool place(const QString &path, const QByteArray &data);
    // Both images of a file, or neither: a preview placed before its screen image failed
    // goes again, as no list names it.
    bool placeBoth(const Result &result, const QByteArray &preview, const QByteArray &screen);
    void failedToWrite(const QString &path, const FsError &error);
    void finishJob(const Job &job, const Result *result, folderdata::FileFacts facts);
    // Read once per picture: kept in the cache beside its web images, under the key its
    // images came by (none where the listed file no longer holds the copy's bytes).
    metadata::Metadata metadataOf(const Job &job, const QByteArray &key) const;
    // beside: handed to m_beside to write.
    void writeList(std::unique_lock<std::mutex> &lock, int folder, bool beside = false);
    void reserve(qint64 bytes);
    void release(qint64 bytes);

    const ListedFiles &m_listed;
    const bool m_upper;
    ImageCache m_cache;
    std::atomic<bool> m_cancel = false;
    std::atomic<bool> m_stored = false;
    std::atomic<int> m_added = 0;
    std::atomic<int> m_finished = 0;
    std::atomic<int> m_picturesFound = 0;
    std::atomic<int> m_picturesMade = 0;
    FilmMaker m_films;

    std::mutex m_mutex;
    std::condition_variable m_jobReady;  // workers wait for jobs
    std::condition_variable m_changed;  // the build waits for room and for the end
    std::deque<Job> m_queue;
    std::deque<int> m_listsDue;  // closed folders whose lists a worker is to write
    std::atomic<int> m_queued = 0;  // the size of both, for the worker that waits awake
    bool m_spinning = false;
    size_t m_maxQueued = 0;
    int m_running = 0;  // jobs taken by workers, not yet finished
    std::map<int, Folder> m_folders;
    std::map<int, folderdata::Album> m_albums;
    QString m_cacheFolder;
    int m_writingLists = 0;
    Beside m_beside;
    bool m_ending = false;

    mutable std::mutex m_failureMutex;
    std::optional<WriteFailure> m_writeFailure;
    bool m_writeFailureTold = false;

    std::mutex m_memoryMutex;
    std::condition_variable m_memoryFreed;
    qint64 m_memoryBudget = 0;
    qint64 m_memoryInUse = 0;

    std::vector<std::thread> m_workers;
    int m_threads = 0;
};

}  // namespace gal
