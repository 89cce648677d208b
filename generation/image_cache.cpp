#include "generation/image_cache.h"

#include "platform/native_path.h"

#include <QCryptographicHash>
#include <QHash>

#include <algorithm>
#include <ctime>
#include <sys/stat.h>

namespace gal {

namespace {

// Changes whenever the images made would differ, so that an older entry is not taken.
constexpr char cacheVersion[] = "web images 2";

QByteArray native(const QString &path) { return nativePath(path); }

// A folder and those above it, where they are missing; a link to a folder serves as one.
bool makeFolders(FileSystem &fs, const QString &folder)
{
    if (folder.isEmpty() || fs.isFolder(folder))
        return true;
    const qsizetype slash = folder.lastIndexOf(u'/');
    if (slash > 0 && !makeFolders(fs, folder.left(slash)))
        return false;
    return !fs.makeDir(folder) || fs.isFolder(folder);
}

// Written at once where the folder is there, as it is but for the first build.
template <typename Write> FsError intoCache(FileSystem &fs, const QString &path, Write write)
{
    FsError e = write();
    if (e.number == err::PathNotFound && makeFolders(fs, path.left(path.lastIndexOf(u'/'))))
        e = write();
    return e;
}

}  // namespace

FsError writeToCache(FileSystem &fs, const QString &path, const QByteArray &data)
{
    return intoCache(fs, path, [&] { return fs.writeWhole(path, data); });
}

FsError copyToCache(FileSystem &fs, const QString &source, const QString &path)
{
    return intoCache(fs, path, [&] { return fs.copyWhole(source, path); });
}

QString ImageCache::folderFor(const QString &homeFolder)
{
    const QString xdg = pathFromNative(qgetenv("XDG_CACHE_HOME"));
    // A relative $XDG_CACHE_HOME is to be ignored.
    const QString base = xdg.startsWith(u'/') ? xdg : homeFolder + QStringLiteral("/.cache");
    return base + QStringLiteral("/galventorium/immagini");
}

QString ImageCache::path(const QByteArray &key, const char *suffix) const
{
    return m_folder + u'/' + QString::fromLatin1(key) + QLatin1String(suffix);
}

QByteArray ImageCache::keyOf(const struct stat &st) const
{
    if (m_folder.isEmpty() || !S_ISREG(st.st_mode))
        return QByteArray();
    const auto time = [](const struct timespec &t) {
        return QByteArray::number(qint64(t.tv_sec)) + '.' + QByteArray::number(qint64(t.tv_nsec));
    };
    const QByteArray identity = QByteArray(cacheVersion) + ' ' + QByteArray::number(quint64(st.st_dev)) + ' '
        + QByteArray::number(quint64(st.st_ino)) + ' ' + QByteArray::number(qint64(st.st_size)) + ' ' + time(st.st_mtim)
        + ' ' + time(st.st_ctim);
    return QCryptographicHash::hash(identity, QCryptographicHash::Sha1).toHex();
}

QByteArray ImageCache::keyOf(const QString &path) const
{
    struct stat st;
    if (::stat(native(path).constData(), &st) != 0)
        return QByteArray();
    return keyOf(st);
}

bool ImageCache::sameState(const struct stat &a, const struct stat &b)
{
    const auto same = [](const struct timespec &x, const struct timespec &y) {
        return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec;
    };
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && same(a.st_mtim, b.st_mtim)
        && same(a.st_ctim, b.st_ctim);
}

// The bytes of an entry's file, if it is a regular file of that size (a link is not
// followed, a pipe not waited for) whose header gives those dimensions.
bool ImageCache::readImage(const QString &path, qint64 size, const webimages::Size &dimensions, QByteArray &bytes) const
{
    return size > 0 && !m_fs.readWhole(path, bytes, size) && bytes.size() == size
        && webimages::jpegSize(bytes) == dimensions;
}

void ImageCache::remove(const QByteArray &key) const
{
    // The entry first, then its images: a lookup meanwhile finds no entry or all of it.
    for (const char *suffix : {".txt", "-a.jpg", "-s.jpg", "-m.meta"})
        m_fs.remove(path(key, suffix));
}

bool ImageCache::lookup(const QByteArray &key, Entry &entry) const
{
    if (key.isEmpty())
        return false;
    const QString meta = path(key, ".txt");
    QByteArray text;
    if (const FsError e = m_fs.readWhole(meta, text, 200)) {
        if (e.number != err::FileNotFound)
            remove(key);
        return false;
    }
    // Three sizes, then the bytes of the preview and of the screen image (0: none).
    const QList<QByteArray> numbers = text.trimmed().split(' ');
    qint64 v[8];
    bool ok = numbers.size() == 8;
    for (int i = 0; ok && i < 8; ++i) {
        v[i] = numbers[i].toLongLong(&ok);
        ok = ok && v[i] >= 0 && v[i] < (qint64(1) << 31);
    }
    webimages::Sizes &sizes = entry.sizes;
    if (ok) {
        sizes = {{int(v[0]), int(v[1])}, {int(v[2]), int(v[3])}, {int(v[4]), int(v[5])}};
        ok = !sizes.preview.isEmpty() && !sizes.original.isEmpty();
    }
    entry.preview.clear();
    entry.screen.clear();
    const bool withPreview = !sizes.previewIsCopy();
    const bool withScreen = !sizes.screen.isEmpty() && !sizes.screenIsPreview();
    ok = ok && (withPreview ? readImage(path(key, "-a.jpg"), v[6], sizes.preview, entry.preview) : v[6] == 0)
        && (withScreen ? readImage(path(key, "-s.jpg"), v[7], sizes.screen, entry.screen) : v[7] == 0);
    if (!ok) {
        remove(key);
        return false;
    }
    m_fs.touch(meta);
    return true;
}

FsError ImageCache::store(const QByteArray &key, const webimages::Made &made) const
{
    if (key.isEmpty() || made.outcome != webimages::Made::Done)
        return {};
    const webimages::Sizes &s = made.sizes;
    QByteArray meta;
    for (const webimages::Size &size : {s.preview, s.screen, s.original})
        meta += QByteArray::number(size.width) + ' ' + QByteArray::number(size.height) + ' ';
    meta += QByteArray::number(made.preview.size()) + ' ' + QByteArray::number(made.screen.size()) + '\n';
    FsError e;
    if (!made.preview.isEmpty())
        e = writeToCache(m_fs, path(key, "-a.jpg"), made.preview);
    if (!e && !made.screen.isEmpty())
        e = writeToCache(m_fs, path(key, "-s.jpg"), made.screen);
    if (!e)
        e = writeToCache(m_fs, path(key, ".txt"), meta);
    // Nothing of an entry that is not whole stays.
    if (e)
        remove(key);
    return e;
}

void ImageCache::prune(qint64 maxBytes) const
{
    if (m_folder.isEmpty())
        return;
    struct Kept {
        qint64 bytes = 0;
        qint64 used = 0;  // the entry's time of last use, in nanoseconds
    };
    QHash<QByteArray, Kept> entries;
    qint64 total = 0;
    const qint64 anHourAgo = (qint64(::time(nullptr)) - 3600) * 1000000000;
    const FsError listed = m_fs.listAll(m_folder, [&](const QString &name, const EntryStatus &st) {
        if (name.startsWith(u'.') || !st.regular) {
            // What a build that was killed while it wrote left behind.
            if (name.contains(QLatin1String(".part-")) && st.size >= 0 && st.modifiedNs < anHourAgo)
                m_fs.remove(m_folder + u'/' + name);
            return;
        }
        if (name.size() < 40)
            return;
        Kept &k = entries[name.left(40).toLatin1()];
        k.bytes += st.size;
        total += st.size;
        if (name.endsWith(QLatin1String(".txt")))
            k.used = st.modifiedNs;
    });
    if (listed || total <= maxBytes)
        return;
    QList<std::pair<qint64, QByteArray>> byUse;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        byUse.append({it->used, it.key()});
    std::sort(byUse.begin(), byUse.end());
    // Down to nine tenths, so that the next builds do not prune again at once.
    for (const auto &[used, key] : std::as_const(byUse)) {
        if (total <= maxBytes / 10 * 9)
            break;
        remove(key);
        total -= entries.value(key).bytes;
    }
}

}  // namespace gal
