#pragma once

#include "platform/fs_error.h"
#include "platform/short_lock.h"

#include <QByteArray>
#include <QHash>
#include <QMultiHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>

struct stat;

namespace gal {

// The record of the files that builds wrote into a site, kept in a hidden file of our own
// in the output folder, beside the page. A file at one of the site's names is the
// program's where the record holds its name with its size and time of change as the
// program left it, or where its bytes are the very bytes the program is about to write
// there. Any other file at such a name is the user's: before a build writes there, it is
// kept beside under a name of its own ("foto-1a (utente).jpg"), never destroyed; a
// write-protected file (no write bit for anyone) is not replaced at all, whoever runs the
// program. The record also tells the scan which files of the album folders are the web
// images, which the program made beyond the copies.
class SiteRecord {
public:
    static QString fileName() { return QStringLiteral(".galventorium-sito"); }

    // An empty folder: the current one.
    explicit SiteRecord(const QString &folder = QString()) { load(folder); }
    ~SiteRecord();
    SiteRecord(const SiteRecord &) = delete;
    SiteRecord &operator=(const SiteRecord &) = delete;
    // The record of the site in another folder, as it is on the disk; what was recorded for
    // the folder before is forgotten unsaved.
    void load(const QString &folder);
    const QString &folder() const { return m_folder; }

    // Whether the bytes of the file open at fd (of the size given) are the program's.
    using OwnBytes = std::function<bool(int fd, qint64 size)>;
    static OwnBytes sameAs(const QByteArray &bytes);
    static OwnBytes sameAsFile(const QString &path);

    // Before a write gives `path` a new file: the file that is there keeps its bytes aside
    // unless it is the program's (see above). No error where the write may go on.
    FsError makeWay(const QString &path, const OwnBytes &own);
    // A file the build has just written, as it is now. webImage: a preview, a screen image
    // or a folder's list of images. Its line is added to the record's file within a few
    // files or journalDelay, so that a build that is killed leaves its files recorded.
    void wrote(const QString &path, bool webImage = false);
    // A file the build wrote and then moved or removed itself: its name is no longer the
    // program's, unless written again.
    void forget(const QString &path);
    // Writes the record: what is still there as the program left it, with what was written.
    bool save();

    // Whether the record names a web image at this path (below the record's folder).
    bool holdsWebImage(const QString &path) const;

    // The files kept aside so far, under their new names.
    QStringList keptAside() const;

private:
    struct Entry {
        qint64 size = 0;
        qint64 time = 0;  // of the last change, in nanoseconds
        bool webImage = false;
    };
    QString relative(const QString &path) const;
    bool heldAsItIs(const QString &key, const struct stat &st) const;
    bool heldInAnyCase(const QString &key, const struct stat &st) const;

    mutable ShortLock m_mutex;
    // Under m_mutex. The lines added so far are written to the journal once `lock` (on
    // m_mutex) is let go, under m_journalMutex.
    void flushJournal(std::unique_lock<ShortLock> &lock);
    // Under m_mutex: writes what is pending and closes the journal.
    void closeJournal();
    static bool writeLines(int fd, const QByteArray &lines);
    static constexpr int journalLines = 32;
    static constexpr std::chrono::milliseconds journalDelay{100};
    bool rewrite();
    static void appendLine(QByteArray &text, const QString &key, const Entry &e);

    QString m_folder;
    std::mutex m_journalMutex;  // held while lines are written to the journal
    int m_journal = -1;  // the record's file, open for adding lines; closed under both locks
    std::atomic<bool> m_journalFailed = false;  // a write of lines failed
    QByteArray m_pending;  // lines not yet added to it
    int m_pendingLines = 0;
    std::chrono::steady_clock::time_point m_flushedAt;
    mutable bool m_foldedMade = false;  // m_folded is made only when a question needs it
    QHash<QString, Entry> m_entries;
    QSet<QString> m_thisBuild;  // the names written since the record was loaded
    mutable QMultiHash<QString, QString> m_folded;  // the keys by their case-folded form
    QStringList m_kept;
};

// The name beside `path` that a user's file is kept under: its stem with " (utente)" (then
// " (utente 2)", ...) before the extension.
QString keptName(const QString &path, int attempt);

}  // namespace gal
