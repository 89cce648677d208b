#include "generation/image_maker.h"

#include "generation/album_naming.h"
#include "generation/html_escape.h"
#include "generation/listed_files.h"
#include "generation/up_to_date.h"
#include "platform/native_path.h"
#include "platform/short_lock.h"
#include "platform/text_rules.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <mutex>
#include <sys/stat.h>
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

// What the index tells of a folder whose list is written.
template <typename Results>
void recordAlbum(int folder, const QString &albumPath, const Results &results,
                 const QMap<int, folderdata::FileFacts> &facts, std::map<int, folderdata::Album> &albums)
{
    QMap<int, folderdata::Preview> previews;
    for (auto it = results.cbegin(); it != results.cend(); ++it)
        previews.insert(it.key(), {fileNamePart(it->preview), it->sizes.preview});
    albums[folder] = folderdata::summary(fileNamePart(albumPath), facts, previews);
}

// glibc serves ever larger blocks from its heaps once large ones were freed: the pixels of
// each build's decodes would stay with the program, build after build. Every block of a
// megabyte or more comes straight from the system and goes back to it when freed, and the
// heaps are trimmed after a build with images. The number of heaps stays glibc's (one for
// each thread that allocates, up to eight a core): the build's threads sharing two of them
// waited for each other's allocations at every small file, and builds of photos with as
// many heaps as threads keep the same resident memory.
void boundHeaps()
{
    static std::once_flag once;
    std::call_once(once, [] { ::mallopt(M_MMAP_THRESHOLD, 1 << 20); });
}

}  // namespace

ImageMaker::ImageMaker(const ListedFiles &listed, bool upper, const QString &cacheFolder, int threads)
    : m_listed(listed), m_upper(upper), m_cache(listed.fileSystem(), cacheFolder),
      m_films(listed, upper, cacheFolder, m_cancel, threads), m_cacheFolder(cacheFolder), m_memoryBudget(memoryBudget())
{
    m_films.onWriteFailure([this](const QString &path, const FsError &e) { failedToWrite(path, e); });
    boundHeaps();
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
    // What the build's workers freed goes back to the system.
    if (!m_workers.empty())
        ::malloc_trim(0);
}

bool ImageMaker::wants(const QByteArray &head, const QString &source)
{
    return webimages::mayBePicture(head) || media::kindByName(source) != media::Kind::None;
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

void ImageMaker::addWithoutImages(const Job &job)
{
    folderdata::FileFacts facts = folderdata::factsOf(job.listed);
    std::lock_guard lock(m_mutex);
    m_folders[job.folder].facts.insert(job.position, std::move(facts));
}

void ImageMaker::waitForRoom(int ms)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::milliseconds(ms),
                       [this] { return m_cancel || m_queue.size() < m_maxQueued; });
}

void ImageMaker::folderClosed(int folder, const QString &albumPath)
{
    std::unique_lock lock(m_mutex);
    Folder &f = m_folders[folder];
    f.closed = true;
    f.albumPath = albumPath;
    if (f.pending > 0)
        return;  // the worker that finishes its last file writes the list
    if (m_workers.empty() || m_cancel || m_beside) {
        // Made here, which costs less than waking a worker for it; written beside the build
        // where it has a writer.
        writeList(lock, folder, m_beside && !m_cancel);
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
void ImageMaker::writeList(std::unique_lock<std::mutex> &lock, int folder, bool beside)
{
    const auto it = m_folders.find(folder);
    if (it == m_folders.end())
        return;
    const Folder done = std::move(it->second);
    m_folders.erase(it);
    recordAlbum(folder, done.albumPath, done.results, done.facts, m_albums);
    ++m_writingLists;
    lock.unlock();
    // A list that cannot be written leaves the folder's pages without their images.
    auto write = [this, list = done.albumPath + u'/' + naming::imagesData(m_upper),
                  data = imagesData(done.results, done.facts)] {
        place(list, data);
        std::lock_guard written(m_mutex);
        --m_writingLists;
        m_changed.notify_all();
    };
    if (beside)
        m_beside(folder, std::move(write));
    else
        write();
    lock.lock();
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
        folderdata::FileFacts facts = folderdata::factsOf(job.listed);
        if (made && facts.kind == u"altro")
            facts.kind = QStringLiteral("foto");  // a picture by its bytes, whatever its name
        if (!m_cancel && (made || facts.kind == u"foto"))
            facts.meta = metadataOf(job, made ? result.cacheKey : QByteArray());
        finishJob(job, made ? &result : nullptr, std::move(facts));
    }
}

void ImageMaker::spinForJob()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(1);
    for (int round = 0; m_queued.load(std::memory_order_acquire) == 0 && !m_cancel; ++round) {
        if (round % 64 == 63 && Clock::now() >= until)
            return;
        spinPause();
    }
}

namespace {

// A descriptor closed when it goes.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(const QString &path)
        : fd(::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK))
    {
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Whether the copy holds the bytes that the source's descriptor reads now.
bool sameBytes(int source, qint64 size, const QString &copy)
{
    const Descriptor other(copy);
    struct stat st;
    if (other.fd < 0 || ::fstat(other.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != size)
        return false;
    constexpr qint64 chunk = 1 << 18;
    QByteArray a(chunk, Qt::Uninitialized), b(chunk, Qt::Uninitialized);
    for (qint64 at = 0; at < size;) {
        const ssize_t n = ::pread(source, a.data(), size_t(std::min(chunk, size - at)), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        for (ssize_t got = 0; got < n;) {
            const ssize_t m = ::pread(other.fd, b.data() + got, size_t(n - got), at + got);
            if (m < 0 && errno == EINTR)
                continue;
            if (m <= 0)
                return false;
            got += m;
        }
        if (std::memcmp(a.constData(), b.constData(), size_t(n)) != 0)
            return false;
        at += n;
    }
    return true;
}

}  // namespace

// The images come from the listed file, through one descriptor: its state before the
// decode is the cache's key, and the result counts only if the state is the same after
// it. Where the file no longer holds the bytes of its copy (it was saved again, in place
// or by a rename, since it was copied), the copy itself is decoded, and nothing of it goes
// into the cache: the images always show the copy beside them.
bool ImageMaker::make(const Job &job, Result &result)
{
    const Descriptor source(job.source);
    struct stat before;
    const bool fromSource = source.fd >= 0 && ::fstat(source.fd, &before) == 0 && S_ISREG(before.st_mode)
        && sameBytes(source.fd, before.st_size, job.copy);
    const QByteArray key = fromSource ? m_cache.keyOf(before) : QByteArray();
    if (fromCache(job, key, result)) {
        m_picturesFound.fetch_add(1, std::memory_order_relaxed);
        result.cacheKey = key;
        return true;
    }
    const Descriptor copy(fromSource ? QString() : job.copy);
    const int fd = fromSource ? source.fd : copy.fd;
    if (fd < 0)
        return false;
    const webimages::Header header = webimages::inspect(fd);
    if (!header.readable())
        return makeFilm(job, result);
    // A picture whose images cannot be made after all is no longer counted among them.
    m_picturesFound.fetch_add(1, std::memory_order_relaxed);
    webimages::Sizes own;
    if (webimages::isOwnPreview(fd, header, own)) {
        result = named(job, own);
        result.cacheKey = key;
        return true;
    }
    reserve(header.memory);
    const webimages::Made made = webimages::make(fd, header, m_cancel);
    release(header.memory);
    struct stat after;
    const bool unchanged = !fromSource || (::fstat(source.fd, &after) == 0 && ImageCache::sameState(before, after));
    result = named(job, made.sizes);
    const bool placed =
        made.outcome == webimages::Made::Done && !m_cancel && unchanged && placeBoth(result, made.preview, made.screen);
    if (!placed) {
        m_picturesFound.fetch_sub(1, std::memory_order_relaxed);
        return false;
    }
    m_cache.store(key, made);
    m_stored = true;
    result.cacheKey = key;
    return true;
}

bool ImageMaker::fromCache(const Job &job, const QByteArray &key, Result &result)
{
    ImageCache::Entry entry;
    if (!m_cache.lookup(key, entry))
        return false;
    result = named(job, entry.sizes);
    return placeBoth(result, entry.preview, entry.screen);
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

// A file of the user's at the name is kept aside first, as for every file of the site.
bool ImageMaker::place(const QString &path, const QByteArray &data)
{
    FileSystem &fs = m_listed.fileSystem();
    // An image that is there already, byte for byte, is left alone.
    if (uptodate::holds(fs, m_listed, path, data))
        return true;
    FsError e = m_listed.giveWay(path, SiteRecord::sameAs(data));
    if (!e)
        e = fs.writeWhole(path, data);
    if (e) {
        failedToWrite(path, e);
        return false;
    }
    m_listed.wrote(path, true);
    return true;
}

bool ImageMaker::placeBoth(const Result &result, const QByteArray &preview, const QByteArray &screen)
{
    if (!preview.isEmpty() && !place(result.preview, preview))
        return false;
    if (screen.isEmpty() || place(result.screen, screen))
        return true;
    if (!preview.isEmpty())
        m_listed.fileSystem().remove(result.preview);
    return false;
}

void ImageMaker::failedToWrite(const QString &path, const FsError &error)
{
    std::lock_guard lock(m_failureMutex);
    if (!m_writeFailure)
        m_writeFailure = WriteFailure{path, error};
}

std::optional<ImageMaker::WriteFailure> ImageMaker::writeFailure() const
{
    std::lock_guard lock(m_failureMutex);
    return m_writeFailure;
}

std::optional<ImageMaker::WriteFailure> ImageMaker::untoldWriteFailure()
{
    std::lock_guard lock(m_failureMutex);
    if (!m_writeFailure || std::exchange(m_writeFailureTold, true))
        return std::nullopt;
    return m_writeFailure;
}

void ImageMaker::finishJob(const Job &job, const Result *result, folderdata::FileFacts facts)
{
    {
        std::unique_lock lock(m_mutex);
        --m_running;
        m_finished.fetch_add(1, std::memory_order_relaxed);
        if (auto it = m_folders.find(job.folder); it != m_folders.end()) {
            Folder &f = it->second;
            f.facts.insert(job.position, std::move(facts));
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

QByteArray ImageMaker::imagesData(const QMap<int, Result> &results, const QMap<int, folderdata::FileFacts> &facts)
{
    // The names are those the build gave the files, in the folder of the list.
    const auto name = [](const QString &path) { return linkTarget(fileNamePart(path)); };
    QList<int> positions = results.keys();
    for (const int p : facts.keys())
        if (!results.contains(p))
            positions.append(p);
    std::sort(positions.begin(), positions.end());
    QByteArray out = "var IMMAGINI = {\r\n";
    for (qsizetype i = 0; i < positions.size(); ++i) {
        const int position = positions.at(i);
        QByteArray entry;
        const auto it = results.constFind(position);
        const auto f = facts.constFind(position);
        if (it != results.cend()) {
            const webimages::Sizes &s = it->sizes;
            // A film without a poster has no images; its kind and what plays follow.
            if (!it->preview.isEmpty())
                entry += ", \"anteprima\": [\"" + name(it->preview) + "\", " + sizeList(s.preview) + "]";
            if (!it->screen.isEmpty())
                entry += ", \"schermo\": [\"" + name(it->screen) + "\", " + sizeList(s.screen) + "]";
            if (!s.original.isEmpty())
                entry += ", \"originale\": [" + sizeList(s.original) + "]";
            entry += filmFields(it->film, f == facts.cend());
            entry = entry.mid(2);
        }
        if (f != facts.cend()) {
            folderdata::FileFacts known = *f;
            // A film's or a sound's kind as the tools read it, not as its name suggests.
            if (it != results.cend() && it->film.kind != media::Kind::None)
                known.kind = filmKind(it->film);
            const QByteArray more = folderdata::fields(known);
            if (!more.isEmpty())
                entry += (entry.isEmpty() ? "" : ", ") + more;
        }
        out += "\"" + QByteArray::number(position) + "\": {" + entry + "}";
        out += i + 1 == positions.size() ? "\r\n" : ",\r\n";
    }
    out += "};\r\n";
    return out;
}

QByteArray ImageMaker::siteData()
{
    std::lock_guard lock(m_mutex);
    return folderdata::siteData(m_albums);
}

metadata::Metadata ImageMaker::metadataOf(const Job &job, const QByteArray &key) const
{
    const QString cached =
        key.isEmpty() ? QString() : m_cacheFolder + u'/' + QString::fromLatin1(key) + QStringLiteral("-m.meta");
    metadata::Metadata m;
    FileSystem &fs = m_listed.fileSystem();
    if (!cached.isEmpty()) {
        QByteArray bytes;
        if (!fs.readWhole(cached, bytes, 1 << 20) && metadata::deserialized(bytes, m))
            return m;
    }
    m = metadata::read(job.copy);
    // A cache that cannot be written only makes the next build read the file again.
    if (!cached.isEmpty())
        writeToCache(fs, cached, metadata::serialized(m));
    return m;
}

void ImageMaker::reserve(qint64 bytes)
{
    std::unique_lock lock(m_memoryMutex);
    // One image alone may take more than the budget: it waits until it is alone.
    m_memoryFreed.wait(lock, [&] { return m_cancel || m_memoryInUse == 0 || m_memoryInUse + bytes <= m_memoryBudget; });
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
