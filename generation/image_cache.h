#pragma once

#include "generation/web_images.h"
#include "platform/file_system.h"

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

namespace gal {

// The web images of earlier builds, so that a rebuild of an unchanged picture decodes
// nothing: kept in the user's cache folder under a key made of the file's identity
// (device and inode, which a rename keeps), its size, its time of change and the time its
// inode changed (which no program can set back), as fstat tells them of the descriptor the
// images were decoded from. The site's own images are still written afresh from here.
//
// Nothing found in the folder is trusted: an entry's files are opened without following a
// link, and must be regular files of the sizes recorded whose headers give the recorded
// dimensions; an entry that fails any of it is removed, and its images are made again.
class ImageCache {
public:
    // The cache of a user: $XDG_CACHE_HOME, else the home folder's .cache, + galventorium.
    static QString folderFor(const QString &homeFolder);

    // An empty folder keeps nothing. Every file of the cache is read and written through fs.
    ImageCache(FileSystem &fs, QString folder) : m_fs(fs), m_folder(std::move(folder)) {}

    struct Entry {
        webimages::Sizes sizes;
        QByteArray preview;  // empty where the copy is the preview
        QByteArray screen;  // empty where there is no screen image, or the preview serves
    };

    // The key of the file behind a descriptor as fstat gives it; empty without a cache.
    QByteArray keyOf(const struct stat &st) const;
    // The key of a file as it is now; empty when it cannot be read.
    QByteArray keyOf(const QString &path) const;
    // Whether a file's state that the key is made of is the same.
    static bool sameState(const struct stat &a, const struct stat &b);
    // Marks the entry as used, for the pruning.
    bool lookup(const QByteArray &key, Entry &entry) const;
    // The images are written before the entry that names them, so that a build ended in
    // between leaves no entry without its images. The first failure, if any: a cache that
    // cannot be written only makes the next build decode again.
    FsError store(const QByteArray &key, const webimages::Made &made) const;
    // Removes the entries used longest ago until the cache holds at most maxBytes.
    void prune(qint64 maxBytes) const;

    static constexpr qint64 defaultLimit = qint64(2) << 30;

private:
    QString path(const QByteArray &key, const char *suffix) const;
    void remove(const QByteArray &key) const;
    bool readImage(const QString &path, qint64 size, const webimages::Size &dimensions, QByteArray &bytes) const;
    FileSystem &m_fs;
    QString m_folder;
};

// A whole file of a cache (FileSystem::writeWhole), with the cache's folders made where
// they are missing.
FsError writeToCache(FileSystem &fs, const QString &path, const QByteArray &data);
FsError copyToCache(FileSystem &fs, const QString &source, const QString &path);

}  // namespace gal
