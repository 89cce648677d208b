#pragma once

#include "platform/file_system.h"

#include <QHash>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace gal {

class ListedFiles;

// The copies of a build, read ahead of their turn on worker threads so that the build never
// waits on a file's bytes. Where a copy lands depends on every copy before it (a failed copy
// takes no place), so the bytes are read ahead into files without a name, and a copy gets
// its name only at its turn, in list order, on the caller's thread: a copy that fails there
// is final, and bytes read ahead and not needed leave nothing behind.
//
// Bytes read ahead are used only while they are what a copy at its turn would read: the
// caller names the file it found at the turn, and for the listed files that file must be one
// of the list, which no build writes to. Anything else is copied afresh at its turn, as a
// file larger than `largestStaged` is.
//
// Where nothing can be in the way, a small copy is even named ahead of its turn: at the
// place it is likely to take (where it lands when every copy before it succeeds), in an
// album folder that this build made, under a name nothing holds. At its turn it is then in
// place already; when an earlier copy failed it is moved to the place it takes after all
// (no file of a later copy can be there: later copies are likely to take later places
// only); and what is not taken is removed again. The workers then create the copies side by
// side with the build's own files.
//
// Waiting goes in slices of about 20 ms, the rate at which the window handles its events;
// between two slices the waiter's `between` runs (the build processes the window's events
// there). When it answers false, because the program is ending, the copy under way is
// cancelled: what it wrote is removed, its source is untouched, and its outcome is
// err::Interrupted.
class CopyPipeline {
public:
    // The bytes read ahead wait in `stagingFolder`, a folder on the file system of the
    // copies, for `workers` threads (1 to maxWorkers). The workers start here, so that they
    // wait for the first copy ready to run.
    CopyPipeline(FileSystem &fs, const ListedFiles &listed, const QString &stagingFolder, int workers);
    // Stops the workers; whatever was read ahead goes.
    ~CopyPipeline();

    static constexpr int maxWorkers = 8;
    // The worker count of the builds that start from now on (2 unless set).
    static void setBuildWorkers(int count);
    static int buildWorkers();

    // Copies read ahead of the one at its turn, at most.
    static constexpr int depth = 32;
    static constexpr qint64 largestStaged = qint64(16) << 20;
    static constexpr int sliceMs = 20;
    // Jobs read ahead that wait before a worker is woken for them.
    static constexpr size_t wakeBatch = 8;

    // Reads a copy's bytes ahead, from the first of `names` that is there; `key` is the
    // caller's name for them. The workers take them in the order asked. Where the copy is
    // likely to land at its turn already holds it (see up_to_date.h), nothing is read.
    // `ahead`: a small copy may be named at likelyDestination before its turn (see above).
    void stage(qint64 key, const QStringList &names, const QString &likelyDestination = {}, bool ahead = false);

    // The copy of a listed file at its turn, into destination: from the bytes staged under
    // `key` when they came from the file `found` (where the caller found the file to copy,
    // under the name `source`), else afresh. result() gives its outcome.
    void start(qint64 key, const QString &source, const FileId &found, const QString &destination);
    FsError result(const std::function<bool()> &between);
    // The first bytes of the copy that result() made, where the reading ahead had them in
    // hand (StagedCopy::head); none for a copy left alone or made afresh.
    std::optional<QByteArray> head() const { return m_turnHead; }
    // The copy that result() made is in the site's record already: it was named ahead
    // where its turn found it.
    bool recorded() const { return m_turnRecorded; }

    // A copy of a file that no build writes to, made at once on the caller's thread: from the
    // bytes staged under `key` when they are ready and `source` still names the file they
    // came from, else afresh. What it makes, or finds in place, goes into the site's record.
    FsError copyNow(qint64 key, const QString &source, const QString &destination);

    // The same copy named now, on a worker, when its bytes are ready and `source` still names
    // the file they came from; false when it was not started. Its outcome is copyNow's
    // with the same key, which waits for it.
    bool startNow(qint64 key, const QString &source, const QString &destination);

    // Everything read ahead is dropped; reading under way stops.
    void cancel();

    // Copies made from bytes read ahead, and afresh, since the pipeline was made.
    int placedStaged() const { return m_placedStaged; }
    int copiedAfresh() const { return m_copiedAfresh; }
    // Copies whose destination held them already, left alone.
    int leftAlone() const { return m_leftAlone; }

private:
    struct Job {
        qint64 key = 0;
        QStringList names;  // to stage: the names to try, in order
        QString destination;  // to copy afresh or to place: names.first() to here; to
            // stage: where the copy is likely to land
        bool fresh = false;
        std::shared_ptr<Job> toPlace;  // bytes staged by another job, to be given their name
        std::atomic<bool> done = false;  // set under the lock; a waiter may look without it
        std::unique_ptr<StagedCopy> staged;
        FsError error;
        // Not read, as the place it was likely to take held its copy: the source's first
        // bytes and which file they came from.
        std::optional<QByteArray> head;
        FileId headOf;
        bool ahead = false;  // may be named at `destination` before its turn
        QString placedAt;  // where it was named ahead, until its turn takes it
        bool dropped = false;  // no turn comes for it: what it named goes
        bool record = false;  // what it places goes into the site's record
        bool quick = false;  // it places bytes in memory: a waiter may as well place them
    };
    using JobPtr = std::shared_ptr<Job>;

    void run();
    void work(Job &job);
    JobPtr take(qint64 key);
    // `first`: before the reading ahead, and woken at once unless `soon` will do.
    void push(const JobPtr &job, bool first, bool soon = false);
    // Whether a staged job's bytes are those of the file found for the turn.
    bool usable(const Job &staged, const FileId &found) const;
    // The job that names the bytes staged under key at destination, when they are ready
    // and still those of the file `source` names.
    JobPtr placing(qint64 key, const QString &source, const QString &destination);
    // Waits for the job in slices; false when `between` told to stop, after the job ended.
    bool waitFor(Job &job, const std::function<bool()> &between);
    // A job has ended: marks it done, and removes what it named ahead where it was given
    // up. Called with the lock held, which it may let go meanwhile; its waiters are told
    // by the caller.
    void finish(std::unique_lock<std::mutex> &lock, Job &job);
    FsError copyAfresh(const QString &source, const QString &destination, const std::function<bool()> &between);
    FsError place(StagedCopy &staged, const QString &source, const QString &destination);
    void placeAhead(Job &job, const QString &source);
    // The turn of a job that may have been named ahead: true when its copy is at
    // destination now. A copy named ahead that the turn cannot take is removed.
    bool takeAhead(Job &job, const FileId &found, const QString &destination);
    // The jobs read ahead, given up; what they named ahead is removed. Called with the lock
    // held, which it may let go meanwhile.
    void dropStaged(std::unique_lock<std::mutex> &lock);
    void removeAhead(const QString &placed);

    FileSystem &m_fs;
    const ListedFiles &m_listed;
    const QString m_folder;

    struct Turn {
        qint64 key = 0;
        QString source;
        FileId found;
        QString destination;
    };
    Turn m_turn;
    JobPtr m_turnStaged;  // the bytes read ahead for it, not ready when it started
    JobPtr m_turnJob;  // its copy under way
    bool m_turnCurrent = false;  // its destination holds the copy already
    std::optional<QByteArray> m_turnHead;
    bool m_turnRecorded = false;

    std::mutex m_mutex;
    std::condition_variable m_work;  // a job came, or the workers end
    std::condition_variable m_done;  // a job is done
    std::deque<JobPtr> m_queue;
    QHash<qint64, JobPtr> m_staged;  // asked for and not yet taken
    QHash<qint64, JobPtr> m_started;  // named by startNow, outcome not yet taken
    bool m_ending = false;
    std::atomic<bool> m_stop = false;
    std::vector<std::thread> m_threads;
    std::vector<JobPtr> m_running;  // each worker's job, while it works on one
    int m_idle = 0;  // workers waiting for a job
    int m_placedStaged = 0;
    int m_copiedAfresh = 0;
    int m_leftAlone = 0;

    static std::atomic<int> s_buildWorkers;
};

}  // namespace gal
