/*
 * Reads and writes files for the tests by two routes, Qt's for QString paths and plain system
 * calls for paths given as raw bytes, and removes a temporary tree that either may have filled.
 * The writers turn a file that cannot be opened into a test failure, while the readers return an
 * empty array, so a missing file looks like an empty one.
 */
#include "tests/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

namespace gal::test {

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        ADD_FAILURE() << "cannot write " << path.toStdString();
    f.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void writeNative(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, content.constData(), size_t(content.size())) != content.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    if (fd >= 0)
        ::close(fd);
}

QByteArray readNative(const QByteArray &path)
{
    QByteArray out;
    // O_NONBLOCK keeps the open from waiting for a writer if the path names a FIFO.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return out;
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        out.append(buf, n);
    ::close(fd);
    return out;
}

// The body runs before dir is destroyed. FTW_DEPTH visits a folder after its contents, since
// remove() takes only empty folders, and FTW_PHYS keeps the walk from following symbolic links out
// of the tree.
TempTree::~TempTree()
{
    ::nftw(
        QFile::encodeName(root).constData(),
        [](const char *path, const struct stat *, int, struct FTW *) {
            ::remove(path);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace gal::test
