#pragma once

#include "fs_error.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <atomic>
#include <memory>

namespace gal {

// One entry of a folder enumeration. Hidden names (a leading ".") and anything that is
// neither a regular file nor a folder never appear; a symbolic link to a folder is not
// reported as a folder (so scans cannot loop), a link to a regular file is a file.
struct DirEntry {
    enum Kind { File, Folder };
    QString name;
    Kind kind = File;
};

// Reads a text file line by line. A line ends at CR or CR LF; a lone LF stays in the
// line. Bytes pass through unchanged.
class LineReader {
public:
    virtual ~LineReader() = default;
    // False at the end of the file or on a read failure (see error()).
    virtual bool readLine(QByteArray &line) = 0;
    virtual FsError error() const = 0;
};

// Writes a text file; every line gets CR LF. Failures of single writes are kept in
// error() and do not throw.
class LineWriter {
public:
    virtual ~LineWriter() = default;
    virtual void writeLine(const QByteArray &line) = 0;
    // Flushes and closes; returns the first failure of the file, if any.
    virtual FsError close() = 0;
    // Closes as after a failed write: a file from replace() is not put in place, the old
    // one stays; a file from create() keeps what was written.
    virtual void abandon() = 0;
    virtual FsError error() const = 0;
};

// What a path names, and which file: the same device and inode is the same file under
// any of its names.
enum class PathKind { Missing, File, Folder, Other };
struct FileId {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const FileId &, const FileId &) = default;
};
inline size_t qHash(const FileId &id, size_t seed = 0) { return qHashMulti(seed, id.device, id.inode); }

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // The folder of the running executable, without a closing "/" (except "/").
    virtual QString programFolder() const = 0;
    virtual QString homeFolder() const = 0;

    // Every visible entry of a folder, by name in alphabetical order (letter case aside).
    virtual FsError enumerate(const QString &folder, QList<DirEntry> &entries) = 0;

    // Opening never waits: anything but a regular file (a folder, a pipe, a device) fails
    // at once as a path/file access error.
    virtual std::unique_ptr<LineReader> openRead(const QString &path, FsError *error = nullptr) = 0;

    // Writes made by a build never reach past the name they are given, and never into a
    // file that is already there. An existing regular file or symbolic link of that name is
    // replaced by a new file: a link is not written through, and another name of the old
    // file (a hard link, as in a backup made with cp -al) keeps the old bytes. A folder, a
    // pipe or a device in its place, or a write-protected file, fails as a path/file access
    // error, and nothing is opened that could wait.
    //
    // A new file under path.
    virtual std::unique_ptr<LineWriter> create(const QString &path, FsError *error = nullptr) = 0;
    // The same, written under a hidden temporary name beside it and put in place at a
    // successful close(): until then, and after a failure, the old file stays whole.
    virtual std::unique_ptr<LineWriter> replace(const QString &path, FsError *error = nullptr) = 0;

    // Copies src to a new file dst, replacing dst as above. Never touches the source: a
    // destination that is the source itself (same path, hard link, symbolic link) fails
    // with FileExists. A copy that fails leaves nothing under dst. `stop`, when given, is
    // looked at between chunks of a long copy (it may be set from another thread): once
    // it is set, the copy ends with Interrupted and removes what it wrote.
    virtual FsError copyFile(const QString &src, const QString &dst, const std::atomic<bool> *stop = nullptr) = 0;
    // Renames without replacing: a destination that exists fails with FileExists.
    virtual FsError rename(const QString &from, const QString &to) = 0;
    // Makes one folder; an existing folder is an error (FileExists). A symbolic link of
    // that name is replaced by the new folder, so that nothing written into the folder
    // lands where the link points.
    virtual FsError makeDir(const QString &path) = 0;
    virtual FsError setCurrent(const QString &path) = 0;
    // A relative path as the folder that is current now sees it, made absolute; an
    // absolute path as it is. Leading "./" steps are dropped.
    virtual QString absolute(const QString &path) const = 0;
    // Follows symbolic links; id is set for a regular file and a folder.
    virtual PathKind kind(const QString &path, FileId *id = nullptr) = 0;
    bool isFolder(const QString &path) { return kind(path) == PathKind::Folder; }
};

// The real file system, on POSIX calls.
class RealFileSystem : public FileSystem {
public:
    QString programFolder() const override;
    QString homeFolder() const override;
    FsError enumerate(const QString &folder, QList<DirEntry> &entries) override;
    std::unique_ptr<LineReader> openRead(const QString &path, FsError *error = nullptr) override;
    std::unique_ptr<LineWriter> create(const QString &path, FsError *error = nullptr) override;
    std::unique_ptr<LineWriter> replace(const QString &path, FsError *error = nullptr) override;
    FsError copyFile(const QString &src, const QString &dst, const std::atomic<bool> *stop = nullptr) override;
    FsError rename(const QString &from, const QString &to) override;
    FsError makeDir(const QString &path) override;
    FsError setCurrent(const QString &path) override;
    QString absolute(const QString &path) const override;
    PathKind kind(const QString &path, FileId *id = nullptr) override;
};

}  // namespace gal
