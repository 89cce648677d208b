#pragma once

#include "file_system.h"

#include <atomic>
#include <thread>

namespace gal {

class ListedFiles;

// One copy of a listed file at a time, on a thread of its own, so that the next file's
// bytes move while the page of the current one is written. The thread touches nothing
// but the file system and the list of listed files.
class PendingCopy {
public:
    PendingCopy(FileSystem &fs, const ListedFiles &listed) : m_fs(fs), m_listed(listed) {}
    // Waits for a copy under way.
    ~PendingCopy();

    // The copy, as ListedFiles::copy makes it; one at a time.
    void start(const QString &source, const QString &destination);
    // Waits for the started copy and gives its outcome.
    FsError result();

private:
    enum State { Idle, Requested, Done, Ending };
    void run();
    // Each side waits for the other by spinning a little before it sleeps: waking a
    // sleeping thread costs about as much as writing a small page.
    State waitUntil(bool (*wanted)(State));

    FileSystem &m_fs;
    const ListedFiles &m_listed;
    std::atomic<int> m_state = Idle;
    // Handed over by the state's changes.
    QString m_source;
    QString m_destination;
    FsError m_result;
    std::thread m_thread;
};

}  // namespace gal
