/*
 * Rearranges the entries of the file list by date, by name or back to front, each time returning a
 * new list. Dates come from DateReader, whose threads take rows from a shared counter; its caller
 * waits in short steps and passes the dates to byDate once waitUntilDone returns true.
 */
#include "app/list_sort.h"

#include "generation/metadata.h"
#include "platform/text_rules.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <numeric>

namespace gal::listsort {

DateReader::DateReader(QStringList entries, int threads) : m_entries(std::move(entries))
{
    // Sized before any thread starts, so that no write has to grow the list.
    m_dates.resize(m_entries.size());
    // With 8 threads and 3 entries, 3 workers start; an empty list still gets one, which ends at
    // once and completes the wait.
    const int n = threads > 0 ? threads : int(std::max(1u, std::thread::hardware_concurrency()));
    // Counted before any starts: a worker that ends at once counts itself off.
    const int workers = std::min(n, std::max(1, int(m_entries.size())));
    m_running = workers;
    for (int i = 0; i < workers; ++i)
        m_workers.emplace_back([this] { work(); });
}

DateReader::~DateReader()
{
    m_cancel = true;
    for (std::thread &t : m_workers)
        t.join();
}

void DateReader::work()
{
    // Each worker writes only the rows it took.
    for (int row = m_next++; row < m_entries.size() && !m_cancel; row = m_next++) {
        m_dates[row] = metadata::read(trimBlanks(m_entries.at(row))).date;
        m_done.fetch_add(1, std::memory_order_relaxed);
    }
    // Counting off under the mutex makes every date written visible to the waiter; m_done serves
    // only as a progress figure.
    std::lock_guard lock(m_mutex);
    if (--m_running == 0)
        m_finished.notify_all();
}

bool DateReader::waitUntilDone(int ms)
{
    std::unique_lock lock(m_mutex);
    // After a cancel this stays false, even when all workers have ended.
    return m_finished.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_running == 0; }) && !m_cancel;
}

QStringList byDate(const QStringList &entries, const QStringList &dates)
{
    std::vector<int> rows(size_t(entries.size()));
    std::iota(rows.begin(), rows.end(), 0);
    // The time as the camera's clock showed it: offsets are not known for every picture.
    const auto key = [&](int row) { return QStringView(dates.at(row)).left(19); };
    // The first 19 characters keep "2024-05-01T10:20:30" and drop "+02:00"; such text sorts as
    // time. Two empty dates count as equal.
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        const QStringView x = key(a), y = key(b);
        if (x.isEmpty() || y.isEmpty())
            return !x.isEmpty() && y.isEmpty();
        return x < y;
    });
    QStringList out;
    out.reserve(entries.size());
    for (const int row : rows)
        out.append(entries.at(row));
    return out;
}

QStringList byName(const QStringList &entries)
{
    QCollator collator{QLocale(QLocale::Italian, QLocale::Italy)};
    // Puts "foto2" before "foto10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QStringList out = entries;
    std::stable_sort(out.begin(), out.end(), [&](const QString &a, const QString &b) {
        const QString fa = folderPart(a), fb = folderPart(b);
        if (const int c = collator.compare(fa, fb); c != 0)
            return c < 0;
        return collator.compare(fileNamePart(a), fileNamePart(b)) < 0;
    });
    return out;
}

QStringList reversed(const QStringList &entries)
{
    QStringList out = entries;
    std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace gal::listsort
