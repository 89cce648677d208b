#pragma once

#include <QString>

namespace gal {

// The lock of a build on its output folder: flock on a hidden file of our own there
// (".galventorium-blocco"), which ends with the process however it ends, so that a
// program that was killed blocks nothing. A folder where the file cannot be made (one
// the user may not write) is not locked: the build finds out for itself.
class SiteLock {
public:
    // An empty folder: the current one.
    explicit SiteLock(const QString &folder);
    ~SiteLock();
    SiteLock(const SiteLock &) = delete;
    SiteLock &operator=(const SiteLock &) = delete;

    // Another build holds the folder.
    bool taken() const { return m_taken; }

    static QString fileName() { return QStringLiteral(".galventorium-blocco"); }

private:
    int m_fd = -1;
    bool m_taken = false;
};

// What a build killed in the folder left behind, removed by the next one once it holds the
// lock: the hidden temporary files of the page (".index.htm.<n>.tmp") and of the images and
// the record (".<name>.part-<n>"), beside the page and in the album folders.
void removeLeftovers(const QString &folder);

}  // namespace gal
