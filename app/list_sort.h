#pragma once

#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// The orders the file list's context menu offers. The list's order is the site's order,
// so a sort only rearranges the entries; it never changes one.
namespace gal::listsort {

// The dates taken of the pictures of a list (ISO 8601, empty where a file tells none),
// read with exiv2 on worker threads while the window goes on.
class DateReader {
public:
    // threads 0: one per core.
    explicit DateReader(QStringList entries, int threads = 0);
    // Stops the workers at their next file and waits for them.
    ~DateReader();

    int total() const { return int(m_entries.size()); }
    int done() const { return m_done.load(std::memory_order_relaxed); }
    // Returns once every date is read, or after `ms` milliseconds.
    bool waitUntilDone(int ms);
    void cancel() { m_cancel = true; }
    // Once done: the date of each entry, by its row.
    const QStringList &dates() const { return m_dates; }

private:
    void work();

    const QStringList m_entries;
    QStringList m_dates;
    std::atomic<int> m_next = 0;
    std::atomic<int> m_done = 0;
    std::atomic<bool> m_cancel = false;
    std::mutex m_mutex;
    std::condition_variable m_finished;
    int m_running = 0;
    std::vector<std::thread> m_workers;
};

// The entries with a date first, from the earliest; those without keep their order after
// them, as do entries of the same date.
QStringList byDate(const QStringList &entries, const QStringList &dates);
// By folder and name as people read them: letters without their case, numbers by value.
QStringList byName(const QStringList &entries);
QStringList reversed(const QStringList &entries);

}  // namespace gal::listsort
