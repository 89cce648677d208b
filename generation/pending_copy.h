#pragma once

#include "file_system.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace gal {

class ListedFiles;

// One copy of a listed file at a time, on a thread of its own: the next file's bytes
// move while the page of the current one is written, and the window never waits on a
// copy. The thread touches nothing but the file system and the list of listed files.
//
// Waiting for a copy goes in slices of about 20 ms, the rate at which the window handles
// its events; between two slices the waiter's `between` runs (the build processes the
// window's events there). When it answers false, because the program is ending, the
// running copy is cancelled: what it wrote is removed, its source is untouched, and its
// outcome is err::Interrupted.
class PendingCopy {
public:
    PendingCopy(FileSystem &fs, const ListedFiles &listed) : m_fs(fs), m_listed(listed) {}
    // Cancels a copy under way and waits for it to end.
    ~PendingCopy();

    // The copy, as ListedFiles::copy makes it; one at a time.
    void start(const QString &source, const QString &destination);
    // Waits for the started copy and gives its outcome.
    FsError result(const std::function<bool()> &between);

    static constexpr int sliceMs = 20;

private:
    enum State { Idle, Requested, Done, Ending };
    void run();
    // Waits for the copy to be done, at most until the deadline; true when it is.
    bool waitDone(std::chrono::steady_clock::time_point deadline);
    // The worker's side: sleeps until a copy is requested or the object ends.
    State waitForWork();

    FileSystem &m_fs;
    const ListedFiles &m_listed;
    std::atomic<int> m_state = Idle;
    std::atomic<bool> m_stop = false;
    // Handed over by the state's changes.
    QString m_source;
    QString m_destination;
    FsError m_result;
    // For a waiter that has stopped spinning.
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::thread m_thread;
};

}  // namespace gal
