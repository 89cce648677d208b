#include "generation/copy_pipeline.h"

#include "generation/listed_files.h"
#include "generation/up_to_date.h"
#include "platform/short_lock.h"

#include <algorithm>
#include <chrono>

namespace gal {

std::atomic<int> CopyPipeline::s_buildWorkers = 2;

CopyPipeline::CopyPipeline(FileSystem &fs, const ListedFiles &listed, const QString &stagingFolder, int workers)
    : m_fs(fs), m_listed(listed), m_folder(stagingFolder)
{
    const int count = std::clamp(workers, 1, maxWorkers);
    std::lock_guard lock(m_mutex);
    for (int i = 0; i < count; ++i)
        m_threads.emplace_back([this] { run(); });
}

CopyPipeline::~CopyPipeline()
{
    cancel();
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_work.notify_all();
    for (std::thread &t : m_threads)
        t.join();
}

void CopyPipeline::setBuildWorkers(int count) { s_buildWorkers = std::clamp(count, 1, maxWorkers); }

int CopyPipeline::buildWorkers() { return s_buildWorkers; }

void CopyPipeline::push(const JobPtr &job, bool first, bool soon)
{
    bool wake = first && !soon;
    {
        std::lock_guard lock(m_mutex);
        if (first)
            m_queue.push_front(job);
        else
            m_queue.push_back(job);
        if (!first)
            m_staged.insert(job->key, job);
        // Reading ahead is woken for a few files at a time, which spares a wake-up per
        // small file; a copy due within those few files (the first ones of a build) wakes
        // it at once, as does a wait for one of them (waitFor), and one that is wanted soon
        // wakes a worker that has nothing to do. A worker at work needs no wake-up: it takes
        // the next job as it ends one.
        wake = wake || soon || m_queue.size() >= wakeBatch
            || (job->key >= m_turn.key && job->key - m_turn.key < qint64(wakeBatch));
        wake = wake && m_idle > 0;
    }
    if (wake)
        m_work.notify_one();
}

void CopyPipeline::stage(qint64 key, const QStringList &names, const QString &likelyDestination, bool ahead)
{
    auto job = std::make_shared<Job>();
    job->key = key;
    job->names = names;
    job->destination = likelyDestination;
    job->ahead = ahead && !likelyDestination.isEmpty();
    push(job, false);
}

bool CopyPipeline::usable(const Job &staged, const FileId &found) const
{
    // The bytes are the file's at its turn only for a file of the list: no build writes to
    // one, and the file found now is the one they were read from.
    return staged.staged && staged.staged->source == found && m_listed.holdsFile(found);
}

void CopyPipeline::start(qint64 key, const QString &source, const FileId &found, const QString &destination)
{
    m_turn = {key, source, found, destination};
    m_turnJob.reset();
    m_turnHead.reset();
    m_turnRecorded = false;
    m_turnStaged = take(key);
    if (m_turnStaged && m_turnStaged->ahead) {
        {
            // Still being read: result() sees to it.
            std::lock_guard lock(m_mutex);
            if (!m_turnStaged->done)
                return;
        }
        if (takeAhead(*m_turnStaged, found, destination)) {
            auto job = std::make_shared<Job>();
            job->done = true;
            m_turnJob = job;
            m_turnStaged.reset();
            return;
        }
    }
    // A destination that holds this copy already is left as it is.
    m_turnCurrent = uptodate::copyCurrent(m_fs, m_listed, source, destination);
    if (m_turnCurrent) {
        ++m_leftAlone;
        if (m_turnStaged) {
            std::lock_guard lock(m_mutex);
            if (m_turnStaged->done && m_turnStaged->head && m_turnStaged->headOf == found && m_listed.holdsFile(found))
                m_turnHead = m_turnStaged->head;
        }
        m_turnStaged.reset();
        // Else read here: a few bytes cost less than handing the file to the image maker
        // to find out.
        QByteArray head;
        if (!m_turnHead && m_fs.readStart(source, StagedCopy::headSize, head))
            m_turnHead = head;
    }
    if (!m_turnStaged)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (!m_turnStaged->done)
            return;
    }
    if (usable(*m_turnStaged, found)) {
        ++m_placedStaged;
        if (m_turnStaged->staged->headRead)
            m_turnHead = m_turnStaged->staged->head;
        if (m_turnStaged->staged->quickToPlace) {
            // A few bytes in memory: named here and now, which costs less than a worker.
            auto job = std::make_shared<Job>();
            job->error = m_fs.placeCopy(*m_turnStaged->staged, source, destination, m_listed.giveWayToCopyOf(source));
            job->done = true;
            m_turnJob = job;
            m_turnStaged.reset();
            return;
        }
        // Named on a worker, while the caller goes on with the file before.
        auto job = std::make_shared<Job>();
        job->toPlace = std::move(m_turnStaged);
        job->names = {source};
        job->destination = destination;
        m_turnJob = job;
        push(job, true);
    }
    m_turnStaged.reset();
}

FsError CopyPipeline::result(const std::function<bool()> &between)
{
    const Turn turn = std::move(m_turn);
    if (std::exchange(m_turnCurrent, false))
        return {};
    if (const JobPtr job = std::exchange(m_turnJob, nullptr)) {
        // Ended by the program's end or not, its outcome stands: a copy in place is placed.
        waitFor(*job, between);
        return job->error;
    }
    if (const JobPtr job = std::exchange(m_turnStaged, nullptr)) {
        if (!waitFor(*job, between)) {
            QString placed;
            {
                std::lock_guard lock(m_mutex);
                placed = std::exchange(job->placedAt, QString());
            }
            if (!placed.isEmpty())
                removeAhead(placed);
            return fsError(err::Interrupted);
        }
        if (job->ahead) {
            if (takeAhead(*job, turn.found, turn.destination))
                return {};
            if (uptodate::copyCurrent(m_fs, m_listed, turn.source, turn.destination)) {
                ++m_leftAlone;
                return {};
            }
        }
        if (usable(*job, turn.found)) {
            if (job->staged->headRead)
                m_turnHead = job->staged->head;
            return place(*job->staged, turn.source, turn.destination);
        }
    }
    return copyAfresh(turn.source, turn.destination, between);
}

CopyPipeline::JobPtr CopyPipeline::placing(qint64 key, const QString &source, const QString &destination)
{
    const JobPtr staged = take(key);
    if (!staged)
        return nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (!staged->done)
            return nullptr;
    }
    FileId now;
    if (!staged->staged || m_fs.kind(source, &now) != PathKind::File || now != staged->staged->source)
        return nullptr;
    ++m_placedStaged;
    auto job = std::make_shared<Job>();
    job->quick = staged->staged->quickToPlace;
    job->toPlace = staged;
    job->names = {source};
    job->destination = destination;
    return job;
}

bool CopyPipeline::startNow(qint64 key, const QString &source, const QString &destination)
{
    if (uptodate::copyCurrent(m_fs, m_listed, source, destination)) {
        take(key);
        ++m_leftAlone;
        auto job = std::make_shared<Job>();
        job->done = true;
        m_started.insert(key, job);
        return true;
    }
    const JobPtr job = placing(key, source, destination);
    if (!job)
        return false;
    job->record = true;
    m_started.insert(key, job);
    // Named on a worker while the folder's files come: at its closing it is there.
    push(job, true, true);
    return true;
}

FsError CopyPipeline::copyNow(qint64 key, const QString &source, const QString &destination)
{
    if (const JobPtr job = m_started.take(key)) {
        waitFor(*job, [] { return true; });
        // Recorded where it was placed; one left alone is recorded here.
        if (!job->error && !job->record)
            m_listed.wrote(destination);
        return job->error;
    }
    FsError e;
    if (uptodate::copyCurrent(m_fs, m_listed, source, destination)) {
        take(key);
        ++m_leftAlone;
    } else if (const JobPtr job = placing(key, source, destination)) {
        e = m_fs.placeCopy(*job->toPlace->staged, source, destination, m_listed.giveWayToCopyOf(source));
    } else {
        ++m_copiedAfresh;
        e = m_listed.copy(m_fs, source, destination);
    }
    if (!e)
        m_listed.wrote(destination);
    return e;
}

void CopyPipeline::cancel()
{
    m_turnCurrent = false;
    m_turnJob.reset();
    m_started.clear();
    std::unique_lock lock(m_mutex);
    m_stop = true;
    m_queue.clear();
    if (m_turnStaged) {
        const qint64 key = m_turnStaged->key;
        m_staged.insert(key, std::exchange(m_turnStaged, nullptr));
    }
    dropStaged(lock);
    // The workers end what they are reading: the stop makes it quick.
    for (;;) {
        const bool busy = std::any_of(m_running.begin(), m_running.end(), [](const JobPtr &j) { return j != nullptr; });
        if (!busy)
            break;
        m_done.wait(lock);
    }
    m_stop = false;
}

FsError CopyPipeline::place(StagedCopy &staged, const QString &source, const QString &destination)
{
    ++m_placedStaged;
    return m_fs.placeCopy(staged, source, destination, m_listed.giveWayToCopyOf(source));
}

FsError CopyPipeline::copyAfresh(const QString &source, const QString &destination,
                                 const std::function<bool()> &between)
{
    ++m_copiedAfresh;
    auto job = std::make_shared<Job>();
    job->fresh = true;
    job->names = {source};
    job->destination = destination;
    // Before anything read ahead: it is the copy the build waits for.
    push(job, true);
    waitFor(*job, between);
    return job->error;
}

// Only under a name that nothing holds, in an album folder this build made: nothing there
// but the build's own files, and no later copy is likely to take this place.
void CopyPipeline::placeAhead(Job &job, const QString &source)
{
    if (!m_listed.knownAbsent(job.destination))
        return;
    // Whatever is found under the name stays, and the copy waits for its turn.
    const FsError e = m_fs.placeCopy(*job.staged, source, job.destination, [this](const QString &path) {
        return m_fs.status(path, false).size >= 0 ? fsError(err::FileExists) : FsError{};
    });
    if (e) {
        // Spent: the turn copies afresh, and meets the failure, if it is one, itself.
        job.staged.reset();
        return;
    }
    m_listed.wrote(job.destination);
    job.placedAt = job.destination;
}

bool CopyPipeline::takeAhead(Job &job, const FileId &found, const QString &destination)
{
    QString placed;
    {
        std::lock_guard lock(m_mutex);
        placed = std::exchange(job.placedAt, QString());
    }
    if (placed.isEmpty())
        return false;
    // The place is free when an earlier copy failed (a rename never replaces anything).
    if (usable(job, found) && (placed == destination || !m_fs.rename(placed, destination))) {
        if (placed != destination)
            m_listed.forget(placed);
        m_turnRecorded = placed == destination;
        if (job.staged->headRead)
            m_turnHead = job.staged->head;
        ++m_placedStaged;
        return true;
    }
    removeAhead(placed);
    job.staged.reset();
    return false;
}

void CopyPipeline::dropStaged(std::unique_lock<std::mutex> &lock)
{
    QStringList placed;
    for (const JobPtr &job : std::as_const(m_staged)) {
        job->dropped = true;
        if (job->done && !job->placedAt.isEmpty())
            placed.append(std::exchange(job->placedAt, QString()));
    }
    m_staged.clear();
    if (placed.isEmpty())
        return;
    lock.unlock();
    for (const QString &path : std::as_const(placed))
        removeAhead(path);
    lock.lock();
}

void CopyPipeline::removeAhead(const QString &placed)
{
    m_fs.remove(placed);
    m_listed.forget(placed);
}

CopyPipeline::JobPtr CopyPipeline::take(qint64 key)
{
    std::lock_guard lock(m_mutex);
    return m_staged.take(key);
}

bool CopyPipeline::waitFor(Job &job, const std::function<bool()> &between)
{
    {
        std::unique_lock lock(m_mutex);
        if (job.done)
            return true;
        // Bytes in memory that no worker has taken yet are named here: a worker woken for
        // them may take longer to come than the naming does.
        if (job.quick) {
            const auto queued =
                std::find_if(m_queue.begin(), m_queue.end(), [&](const JobPtr &j) { return j.get() == &job; });
            if (queued != m_queue.end()) {
                const JobPtr mine = *queued;
                m_queue.erase(queued);
                lock.unlock();
                work(*mine);
                lock.lock();
                finish(lock, *mine);
                m_done.notify_all();
                return true;
            }
        }
        if (!m_queue.empty())
            m_work.notify_all();
    }
    // A small copy is over within a millisecond, and the worker that makes it may have
    // just been woken: looked at that long before the waiter sleeps, without the lock,
    // which the workers take for every job; it is taken once the job is done, for what the
    // job came to.
    const auto spinUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    for (int round = 0;; ++round) {
        if (job.done.load(std::memory_order_acquire)) {
            std::lock_guard lock(m_mutex);
            return true;
        }
        if (round % 64 == 63 && std::chrono::steady_clock::now() >= spinUntil)
            break;
        spinPause();
    }
    std::unique_lock lock(m_mutex);
    while (!m_done.wait_for(lock, std::chrono::milliseconds(sliceMs), [&] { return job.done.load(); })) {
        lock.unlock();
        const bool goOn = between();
        lock.lock();
        if (!goOn) {
            // The reading ahead stops; copies being named end, as the job does as it can.
            m_stop = true;
            std::erase_if(m_queue, [&](const JobPtr &queued) {
                return queued.get() != &job && !queued->toPlace && !queued->fresh;
            });
            dropStaged(lock);
            m_done.wait(lock, [&] { return job.done.load(); });
            return false;
        }
    }
    return true;
}

void CopyPipeline::run()
{
    std::unique_lock lock(m_mutex);
    const size_t slot = m_running.size();
    m_running.push_back(nullptr);
    for (;;) {
        ++m_idle;
        m_work.wait(lock, [this] { return m_ending || !m_queue.empty(); });
        --m_idle;
        if (m_ending)
            return;
        JobPtr job = m_queue.front();
        m_queue.pop_front();
        m_running[slot] = job;
        lock.unlock();
        work(*job);
        lock.lock();
        finish(lock, *job);
        m_running[slot] = nullptr;
        // Let go before its waiter can look: what the job holds is freed where it was made
        // for the most part, on the build's thread, and a free on another thread would
        // wait for the lock of the heap it came from.
        job.reset();
        m_done.notify_all();
    }
}

void CopyPipeline::finish(std::unique_lock<std::mutex> &lock, Job &job)
{
    job.done = true;
    // Given up while it was named ahead: nothing of it stays.
    if (job.dropped && !job.placedAt.isEmpty()) {
        const QString placed = std::exchange(job.placedAt, QString());
        lock.unlock();
        removeAhead(placed);
        lock.lock();
    }
}

void CopyPipeline::work(Job &job)
{
    if (job.toPlace) {
        job.error = m_fs.placeCopy(*job.toPlace->staged, job.names.first(), job.destination,
                                   m_listed.giveWayToCopyOf(job.names.first()));
        if (job.record && !job.error)
            m_listed.wrote(job.destination);
        return;
    }
    if (job.fresh) {
        job.error = m_listed.copy(m_fs, job.names.first(), job.destination, &m_stop);
        return;
    }
    // The first name that is there, as the build looks for a listed file at its turn. Its
    // bytes are not read where the place it is likely to take holds its copy already: at
    // its turn it is then most likely left alone.
    for (const QString &name : std::as_const(job.names)) {
        if (!job.destination.isEmpty() && uptodate::copyCurrent(m_fs, m_listed, name, job.destination)) {
            QByteArray head;
            const EntryStatus source = m_fs.status(name, true);
            if (source.regular && m_fs.readStart(name, StagedCopy::headSize, head)) {
                job.head = head;
                job.headOf = source.id;
            }
            break;
        }
        job.staged = m_fs.stageCopy(name, m_folder, largestStaged, &m_stop, &job.error);
        if (job.staged && job.ahead && job.staged->quickToPlace && !m_stop)
            placeAhead(job, name);
        if (job.staged || job.error.number != err::FileNotFound)
            break;
    }
}

}  // namespace gal
