#include "image_maker.h"

#include "album_naming.h"
#include "html_escape.h"
#include "listed_files.h"
#include "text_rules.h"

#include <algorithm>
#include <unistd.h>

namespace gal {

namespace {

// The share of the memory that the pixels decoded at the same time may take.
qint64 memoryBudget()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const qint64 physical = pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : qint64(4) << 30;
    return std::clamp(physical / 4, qint64(256) << 20, qint64(2) << 30);
}

QByteArray sizeList(const webimages::Size &s)
{
    return QByteArray::number(s.width) + ", " + QByteArray::number(s.height);
}

}  // namespace

ImageMaker::ImageMaker(const ListedFiles &listed, bool upper, const QString &cacheFolder, int threads)
    : m_listed(listed), m_upper(upper), m_cache(cacheFolder), m_films(listed, upper, cacheFolder, m_cancel, threads),
      m_memoryBudget(memoryBudget())
{
    m_threads = threads > 0 ? threads : int(std::max(1u, std::thread::hardware_concurrency()));
    m_maxQueued = size_t(4 * m_threads);
}

ImageMaker::~ImageMaker()
{
    const bool complete = waitUntilDone(0);
    cancel();
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_jobReady.notify_all();
    for (std::thread &t : m_workers)
        t.join();
    if (complete && m_stored)
        m_cache.prune(ImageCache::defaultLimit);
}

bool ImageMaker::tryAdd(Job job)
{
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_cancel || m_queue.size() >= m_maxQueued)
            return false;
        ++m_folders[job.folder].pending;
        m_queue.push_back(std::move(job));
        m_queued.store(int(m_queue.size() + m_listsDue.size()), std::memory_order_release);
        wake = !m_spinning;
        // The workers start with the first job: a build of files that are no pictures,
        // or of none, costs no threads at all.
        if (m_workers.empty()) {
            m_workers.reserve(size_t(m_threads));
            for (int i = 0; i < m_threads; ++i)
                m_workers.emplace_back([this] { work(); });
        }
    }
    m_added.fetch_add(1, std::memory_order_relaxed);
    if (wake)
        m_jobReady.notify_one();
    return true;
}

void ImageMaker::waitForRoom(int ms)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_cancel || m_queue.size() < m_maxQueued; });
}

void ImageMaker::folderClosed(int folder, const QString &albumPath)
{
    std::unique_lock lock(m_mutex);
    Folder &f = m_folders[folder];
    f.closed = true;
    f.albumPath = albumPath;
    if (f.pending > 0)
        return;  // the worker that finishes its last file writes the list
    if (m_workers.empty() || m_cancel) {
        writeList(lock, folder);
        return;
    }
    // Written by a worker too, off the build's way.
    m_listsDue.push_back(folder);
    m_queued.store(int(m_queue.size() + m_listsDue.size()), std::memory_order_release);
    const bool wake = !m_spinning;
    lock.unlock();
    if (wake)
        m_jobReady.notify_one();
}

// Called with the lock held, for a closed folder whose files are all done; the list is
// written without the lock.
void ImageMaker::writeList(std::unique_lock<std::mutex> &lock, int folder)
{
    const auto it = m_folders.find(folder);
    if (it == m_folders.end())
        return;
    const Folder done = std::move(it->second);
    m_folders.erase(it);
    ++m_writingLists;
    lock.unlock();
    place(done.albumPath + u'/' + naming::imagesData(m_upper), imagesData(done.results));
    lock.lock();
    --m_writingLists;
    m_changed.notify_all();
}

bool ImageMaker::waitUntilDone(int ms)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] {
        if (!m_queue.empty() || m_running > 0 || m_writingLists > 0)
            return false;
        for (const auto &[number, folder] : m_folders)
            if (folder.closed)
                return false;
        return true;
    });
}

void ImageMaker::cancel()
{
    {
        std::unique_lock lock(m_mutex);
        m_cancel = true;
        for (const Job &job : m_queue)
            --m_folders[job.folder].pending;
        m_queue.clear();
        m_queued.store(int(m_listsDue.size()), std::memory_order_release);
        // The folders closed already keep a list of what is done, so that their pages
        // find every file they name.
        QList<int> done;
        for (const auto &[number, folder] : m_folders)
            if (folder.closed && folder.pending == 0)
                done.append(number);
        for (const int folder : done)
            writeList(lock, folder);
    }
    m_jobReady.notify_all();
    m_changed.notify_all();
    m_memoryFreed.notify_all();
}

void ImageMaker::work()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            if (m_queue.empty() && m_listsDue.empty() && !m_ending && !m_spinning) {
                // One worker waits for the next job awake for a moment: waking a sleeping
                // thread for each of many quick jobs (files that are no pictures) would
                // cost the build more than the jobs.
                m_spinning = true;
                lock.unlock();
                spinForJob();
                lock.lock();
                m_spinning = false;
            }
            m_jobReady.wait(lock, [this] { return m_ending || !m_queue.empty() || !m_listsDue.empty(); });
            if (!m_listsDue.empty()) {
                const int folder = m_listsDue.front();
                m_listsDue.pop_front();
                m_queued.store(int(m_queue.size() + m_listsDue.size()), std::memory_order_release);
                writeList(lock, folder);
                continue;
            }
            if (m_queue.empty())
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
            m_queued.store(int(m_queue.size() + m_listsDue.size()), std::memory_order_release);
            ++m_running;
        }
        m_changed.notify_all();  // room in the queue
        Result result;
        const bool made = !m_cancel && make(job, result);
        finishJob(job, made ? &result : nullptr);
    }
}

void ImageMaker::spinForJob()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(1);
    for (int round = 0; m_queued.load(std::memory_order_acquire) == 0 && !m_cancel; ++round) {
        if (round % 64 == 63 && Clock::now() >= until)
            return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

bool ImageMaker::make(const Job &job, Result &result)
{
    const QByteArray key = m_cache.keyOf(job.source);
    if (fromCache(job, key, result)) {
        m_picturesFound.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    const webimages::Header header = webimages::inspect(job.copy);
    if (!header.readable())
        return makeFilm(job, result);
    // A picture whose images cannot be made after all is no longer counted among them.
    m_picturesFound.fetch_add(1, std::memory_order_relaxed);
    reserve(header.memory);
    const webimages::Made made = webimages::make(job.copy, header, m_cancel);
    release(header.memory);
    result = named(job, made.sizes);
    const bool placed = made.outcome == webimages::Made::Done && !m_cancel
        && (made.preview.isEmpty() || place(result.preview, made.preview))
        && (made.screen.isEmpty() || place(result.screen, made.screen));
    if (!placed) {
        m_picturesFound.fetch_sub(1, std::memory_order_relaxed);
        return false;
    }
    m_cache.store(key, made);
    m_stored = true;
    return true;
}

bool ImageMaker::fromCache(const Job &job, const QByteArray &key, Result &result)
{
    ImageCache::Entry entry;
    if (!m_cache.lookup(key, entry))
        return false;
    result = named(job, entry.sizes);
    const auto copied = [this](const QString &from, const QString &to) {
        return from.isEmpty() || (!m_listed.holds(to) && copyWhole(from, to));
    };
    return copied(entry.previewFile, result.preview) && copied(entry.screenFile, result.screen);
}

ImageMaker::Result ImageMaker::named(const Job &job, const webimages::Sizes &sizes) const
{
    Result r;
    r.sizes = sizes;
    const QString folder = job.albumPath + u'/';
    r.preview = sizes.previewIsCopy() ? job.copy : folder + naming::previewImage(job.position, m_upper);
    if (!sizes.screen.isEmpty())
        r.screen = sizes.screenIsPreview() ? r.preview : folder + naming::screenImage(job.position, m_upper);
    return r;
}

bool ImageMaker::place(const QString &path, const QByteArray &data)
{
    return !m_listed.holds(path) && writeWhole(path, data);
}

void ImageMaker::finishJob(const Job &job, const Result *result)
{
    {
        std::unique_lock lock(m_mutex);
        --m_running;
        m_finished.fetch_add(1, std::memory_order_relaxed);
        if (auto it = m_folders.find(job.folder); it != m_folders.end()) {
            Folder &f = it->second;
            if (result) {
                f.results.insert(job.position, *result);
                if (result->film.kind == media::Kind::None)
                    m_picturesMade.fetch_add(1, std::memory_order_relaxed);
            }
            if (--f.pending == 0 && f.closed)
                writeList(lock, job.folder);
        }
    }
    m_changed.notify_all();
}

QByteArray ImageMaker::imagesData(const QMap<int, Result> &results)
{
    // The names are those the build gave the files, in the folder of the list.
    const auto name = [](const QString &path) { return linkTarget(fileNamePart(path)); };
    QByteArray out = "var IMMAGINI = {\r\n";
    for (auto it = results.cbegin(); it != results.cend(); ++it) {
        const webimages::Sizes &s = it->sizes;
        QByteArray fields;
        if (!it->preview.isEmpty())
            fields += ", \"anteprima\": [\"" + name(it->preview) + "\", " + sizeList(s.preview) + "]";
        if (!it->screen.isEmpty())
            fields += ", \"schermo\": [\"" + name(it->screen) + "\", " + sizeList(s.screen) + "]";
        if (!s.original.isEmpty())
            fields += ", \"originale\": [" + sizeList(s.original) + "]";
        fields += filmFields(it->film);
        out += "\"" + QByteArray::number(it.key()) + "\": {" + fields.mid(2) + "}";
        out += std::next(it) == results.cend() ? "\r\n" : ",\r\n";
    }
    out += "};\r\n";
    return out;
}

void ImageMaker::reserve(qint64 bytes)
{
    std::unique_lock lock(m_memoryMutex);
    // One image alone may take more than the budget: it waits until it is alone.
    m_memoryFreed.wait(lock, [&] {
        return m_cancel || m_memoryInUse == 0 || m_memoryInUse + bytes <= m_memoryBudget;
    });
    m_memoryInUse += bytes;
}

void ImageMaker::release(qint64 bytes)
{
    {
        std::lock_guard lock(m_memoryMutex);
        m_memoryInUse -= bytes;
    }
    m_memoryFreed.notify_all();
}

}  // namespace gal
