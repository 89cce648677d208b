#pragma once

#include "platform/fs_error.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace gal {

// The visible entries of one folder: its files and its folders, each kind in name order,
// letter case aside, as the desktop's folders list them. Hidden names (a leading ".") and
// anything that is neither a regular file nor a folder never appear; a symbolic link to
// a folder is not reported as a folder (so scans cannot loop), a link to a regular file
// is a file. The names are views into the listing and last as long as it does.
class FolderListing {
public:
    enum Kind { File, Folder };

    qsizetype fileCount() const { return m_files.size(); }
    qsizetype folderCount() const { return m_folders.size(); }
    QStringView file(qsizetype i) const { return name(m_files.at(i)); }
    QStringView folder(qsizetype i) const { return name(m_folders.at(i)); }

    void clear();
    // For the file systems that fill it: adds a name, then puts each kind in order.
    void add(QStringView name, Kind kind);
    void add(QLatin1StringView name, Kind kind);
    void sortByName(const std::function<bool()> &pause = {});

private:
    struct Span {
        qsizetype offset;
        qsizetype length;
    };
    QStringView name(Span s) const { return QStringView(m_names).sliced(s.offset, s.length); }
    void sortSpans(QList<Span> &spans, const std::function<bool()> &pause);

    QString m_names;  // every name, one after the other
    QList<Span> m_files;
    QList<Span> m_folders;
    struct SortItem {
        quint64 key;
        Span span;
    };
    std::vector<SortItem> m_sortItems;  // room for the sort, kept for the next folder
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
    // Lines already joined, each with its CR LF, as one write: a page made from a template
    // goes out in one piece. Splits them for a writer that knows only single lines.
    virtual void writeLines(const QByteArray &lines);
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

// What a name holds, for the build's check whether a file there is up to date already.
struct EntryStatus {
    bool regular = false;  // a regular file (not a symbolic link, unless followed)
    bool folder = false;
    bool writeProtected = false;  // no write bit for anyone: never replaced, by the administrator neither
    quint64 names = 0;  // its hard links
    qint64 size = -1;
    qint64 modifiedNs = 0;  // its modification time, in nanoseconds since the epoch
    FileId id;
};

// Asked about an entry found under the name that a new file is to take, before it gives
// way; an error it returns refuses the write with that error. A name that is free is never
// asked about, so the common case of a new name costs no look at it.
using ExistingCheck = std::function<FsError(const QString &path)>;

// The bytes of a copy read from its source before the copy's name is known, held in a file
// without a name: placeCopy gives it one, and when the object is dropped unplaced nothing of
// it is left anywhere.
class StagedCopy {
public:
    virtual ~StagedCopy() = default;
    FileId source;  // the file the bytes were read from
    // The first headSize bytes of the file (fewer for a shorter one), where the reading
    // ahead had them in hand (headRead).
    static constexpr qsizetype headSize = 16;
    QByteArray head;
    bool headRead = false;
    // Bytes small enough that naming them costs less than handing the naming to a worker.
    bool quickToPlace = false;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // The folder of the running executable, without a closing "/" (except "/").
    virtual QString programFolder() const = 0;
    virtual QString homeFolder() const = 0;
    // The user's folder for pictures (on an Italian desktop ~/Immagini), which need not
    // exist yet; without a closing "/".
    virtual QString picturesFolder() const = 0;
    // Whether this user may make files in the folder (an installed program's may not).
    virtual bool canWrite(const QString &folder) const = 0;

    // The visible entries of a folder. A folder of many thousand entries calls pause now
    // and then while it is read and sorted, so that the window can handle its events;
    // the reading ends early, with what it has, once pause returns false.
    virtual FsError enumerate(const QString &folder, FolderListing &listing, const std::function<bool()> &pause) = 0;

    // Opening never waits: anything but a regular file (a folder, a pipe, a device) fails
    // at once as a path/file access error.
    virtual std::unique_ptr<LineReader> openRead(const QString &path, FsError *error = nullptr) = 0;

    // Writes made by a build never reach past the name they are given, and never into a
    // file that is already there. An existing regular file or symbolic link of that name is
    // replaced by a new file: a link is not written through, and another name of the old
    // file (a hard link, as in a backup made with cp -al) keeps the old bytes. A folder, a
    // pipe or a device in its place, or a write-protected file (one the user may not write,
    // or one without a write bit for anyone, whoever the user), fails as a path/file access
    // error, and nothing is opened that could wait.
    //
    // A new file under path; `existing` as ExistingCheck says.
    virtual std::unique_ptr<LineWriter> create(const QString &path, FsError *error = nullptr,
                                               const ExistingCheck &existing = {}) = 0;
    // The same, written under a hidden temporary name beside it and put in place at a
    // successful close(): until then, and after a failure, the old file stays whole.
    virtual std::unique_ptr<LineWriter> replace(const QString &path, FsError *error = nullptr) = 0;

    // Copies src to a new file dst, replacing dst as above; the copy takes the source's
    // modification time, as a copy's quick check (size and time) needs. Never touches the source: a
    // destination that is the source itself (same path, hard link, symbolic link) fails
    // with FileExists. A copy that fails leaves nothing under dst. `stop`, when given, is
    // looked at between the 8 MB chunks of a long copy (it may be set from another
    // thread): once it is set, the copy ends with Interrupted and removes what it wrote.
    // `existing` as ExistingCheck says.
    virtual FsError copyFile(const QString &src, const QString &dst, const std::atomic<bool> *stop = nullptr,
                             const ExistingCheck &existing = {}) = 0;
    // copyFile in two halves, so that the bytes can move before the copy's name is known.
    // The first reads src whole into a file without a name on the file system of `folder`
    // (`stop` as above). None when the source cannot be read or the file system holds no
    // such file (error then says why), or when it is larger than `largest` bytes (no
    // error); copyFile is then the way to the copy.
    virtual std::unique_ptr<StagedCopy> stageCopy(const QString &src, const QString &folder, qint64 largest,
                                                  const std::atomic<bool> *stop, FsError *error) = 0;
    // The second gives the bytes the name dst as copyFile would make the copy of src (the
    // name that file has now): the same refusals, and an entry under dst replaced, never
    // written through. `existing` as ExistingCheck says. Once is enough: placed or failed,
    // the staged bytes are spent.
    virtual FsError placeCopy(StagedCopy &staged, const QString &src, const QString &dst,
                              const ExistingCheck &existing = {}) = 0;
    // Whether a build may name the copies read ahead at the places they are likely to take,
    // before their turn (see CopyPipeline): a file system whose failures come at set
    // places in a build's order (a test's) says no.
    virtual bool placesAhead() const { return true; }
    // Renames without replacing: a destination that exists fails with FileExists.
    virtual FsError rename(const QString &from, const QString &to) = 0;
    // Makes one folder; an existing folder is an error (FileExists). A symbolic link of
    // that name is replaced by the new folder, so that nothing written into the folder
    // lands where the link points.
    virtual FsError makeDir(const QString &path) = 0;
    // Removes a folder that is empty; a folder with anything in it stays, with an error.
    virtual FsError removeEmptyDir(const QString &path) = 0;
    virtual FsError setCurrent(const QString &path) = 0;
    // A relative path as the folder that is current now sees it, made absolute; an
    // absolute path as it is. Leading "./" steps are dropped.
    virtual QString absolute(const QString &path) const = 0;
    // Follows symbolic links; id is set for a regular file and a folder.
    virtual PathKind kind(const QString &path, FileId *id = nullptr) = 0;
    bool isFolder(const QString &path) { return kind(path) == PathKind::Folder; }
    // What path holds; a symbolic link is followed only when told. Nothing is opened.
    virtual EntryStatus status(const QString &path, bool followLinks) = 0;
    // Whether this user may replace the file at path, or write into the folder, as the
    // system tells it for the program's own user (its access lists and read-only mounts
    // too). A look of its own, asked only where the answer is needed.
    virtual bool mayWrite(const QString &path) = 0;
    // Whether path names a regular file itself (not a link), of one name only, holding
    // exactly these bytes. Opens nothing that could wait.
    virtual bool holdsBytes(const QString &path, const QByteArray &bytes) = 0;
    // The first `most` bytes of a regular file (all of a shorter one); false when it cannot
    // be read. Opens nothing that could wait.
    virtual bool readStart(const QString &path, qsizetype most, QByteArray &out) = 0;

    // Whole files of the program's own: the web images, the folders' lists of images and
    // the caches. Each is written under a hidden temporary name beside the path
    // (".name.part-...") and renamed into place once complete, so that no half-written
    // file ever stands under the name; a failure leaves no temporary file. The rename
    // replaces a file or a symbolic link at the name (never writing through it); a folder
    // there refuses as a path/file access error. What may give way is the caller's check,
    // made before (ListedFiles::giveWay for the site).
    virtual FsError writeWhole(const QString &path, const QByteArray &data) = 0;
    // The same with the bytes of another file, read as the regular file it must be: never
    // through a symbolic link, never waiting on a pipe or a device (a path/file access
    // error; FileNotFound where nothing is at the name).
    virtual FsError copyWhole(const QString &source, const QString &path) = 0;
    // A regular file's bytes, read as copyWhole reads, up to `largest` of them. FileNotFound
    // where nothing is at the name; a path/file access error for a larger file or one that
    // is no regular file (a link among them).
    virtual FsError readWhole(const QString &path, QByteArray &out, qint64 largest) = 0;
    // Removes a file or a symbolic link (never what it points to), or an empty folder in
    // its place.
    virtual FsError remove(const QString &path) = 0;
    // Sets the modification time of a file (never through a link) to now.
    virtual void touch(const QString &path) = 0;
    // Every entry of a folder, hidden ones too (not "." and ".."), with what it holds as
    // status(path, false) tells it.
    virtual FsError listAll(const QString &folder,
                            const std::function<void(const QString &name, const EntryStatus &status)> &each) = 0;
};

// The same two on POSIX calls, for the code that writes with them directly.
EntryStatus entryStatus(const QString &path, bool followLinks);
bool fileHoldsBytes(const QString &path, const QByteArray &bytes);

// The real file system, on POSIX calls.
class RealFileSystem : public FileSystem {
public:
    QString programFolder() const override;
    QString homeFolder() const override;
    QString picturesFolder() const override;
    bool canWrite(const QString &folder) const override;
    FsError enumerate(const QString &folder, FolderListing &listing, const std::function<bool()> &pause) override;
    std::unique_ptr<LineReader> openRead(const QString &path, FsError *error = nullptr) override;
    std::unique_ptr<LineWriter> create(const QString &path, FsError *error = nullptr,
                                       const ExistingCheck &existing = {}) override;
    std::unique_ptr<LineWriter> replace(const QString &path, FsError *error = nullptr) override;
    FsError copyFile(const QString &src, const QString &dst, const std::atomic<bool> *stop = nullptr,
                     const ExistingCheck &existing = {}) override;
    std::unique_ptr<StagedCopy> stageCopy(const QString &src, const QString &folder, qint64 largest,
                                          const std::atomic<bool> *stop, FsError *error) override;
    FsError placeCopy(StagedCopy &staged, const QString &src, const QString &dst,
                      const ExistingCheck &existing = {}) override;
    FsError rename(const QString &from, const QString &to) override;
    FsError makeDir(const QString &path) override;
    FsError removeEmptyDir(const QString &path) override;
    FsError setCurrent(const QString &path) override;
    QString absolute(const QString &path) const override;
    PathKind kind(const QString &path, FileId *id = nullptr) override;
    EntryStatus status(const QString &path, bool followLinks) override;
    bool mayWrite(const QString &path) override;
    bool holdsBytes(const QString &path, const QByteArray &bytes) override;
    bool readStart(const QString &path, qsizetype most, QByteArray &out) override;
    FsError writeWhole(const QString &path, const QByteArray &data) override;
    FsError copyWhole(const QString &source, const QString &path) override;
    FsError readWhole(const QString &path, QByteArray &out, qint64 largest) override;
    FsError remove(const QString &path) override;
    void touch(const QString &path) override;
    FsError listAll(const QString &folder,
                    const std::function<void(const QString &name, const EntryStatus &status)> &each) override;
};

}  // namespace gal
