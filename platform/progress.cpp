/*
 * Keeps the counts and times of a scan, a sort or a build and turns them into the lines, title and
 * bar values of a View. The started calls set the phase and its start time, the calls in between
 * update the counts, and the ended calls freeze the time and switch to Summary, with m_ended
 * telling which work it sums up. Changes format nothing: changed() calls the listener once, and
 * view() builds the text from the counts of that moment and lets the next change be told.
 */
#include "platform/progress.h"

#include <QStringList>

#include <algorithm>

namespace gal {

namespace {

// Before this much time and one file done, a guess of the time left says nothing.
constexpr qint64 estimateAfterMs = 3000;

QString counted(int n, const char *one, const char *many)
{
    return QString::number(n) + u' ' + QLatin1String(n == 1 ? one : many);
}

}  // namespace

ProgressModel::ProgressModel() { m_clock.start(); }

qint64 ProgressModel::now() const { return m_clock.elapsed(); }

// In Summary the time stops at m_end, so the summary shows how long the work took however late it
// is drawn.
qint64 ProgressModel::elapsed() const { return (m_phase == Phase::Summary ? m_end : now()) - m_start; }

// Many changes between two views make one call. The flag is set before the listener runs, so a
// listener that calls view() at once clears it; set afterwards, it would stay up and silence later
// changes. Without a listener the flag stays down.
void ProgressModel::changed()
{
    if (m_pending || !m_listener)
        return;
    m_pending = true;
    m_listener();
}

// Parts of a second are dropped and a negative time counts as zero: 65000 ms gives "1:05", 3725000
// ms gives "1:02:05".
QString ProgressModel::clockText(qint64 ms)
{
    const qint64 s = qMax<qint64>(ms, 0) / 1000;
    const QString seconds = QString::number(s % 60).rightJustified(2, u'0');
    if (s < 3600)
        return QString::number(s / 60) + u':' + seconds;
    return QString::number(s / 3600) + u':' + QString::number(s / 60 % 60).rightJustified(2, u'0') + u':' + seconds;
}

void ProgressModel::scanStarted()
{
    m_phase = Phase::Scan;
    m_start = now();
    m_found = 0;
    m_foldersRead = 0;
    m_folder.clear();
    m_passedOver.clear();
    changed();
}

void ProgressModel::scanPassedOver(QStringView name)
{
    // The type keeps its dot and is folded to lower case, so "A.TXT" and "b.txt" count together
    // under ".txt". No listener is told, as these counts show only in the summary.
    const qsizetype dot = name.lastIndexOf(u'.');
    ++m_passedOver[dot < 0 ? QStringLiteral("senza tipo") : name.sliced(dot).toString().toLower()];
}

void ProgressModel::scanFolder(const QString &folder)
{
    m_folder = folder;
    ++m_foldersRead;
    changed();
}

void ProgressModel::scanListed()
{
    ++m_found;
    changed();
}

void ProgressModel::scanEnded()
{
    // m_phase is about to become Summary, so the work that ended is kept apart for view() to
    // choose the words.
    m_ended = Phase::Scan;
    m_phase = Phase::Summary;
    m_end = now();
    changed();
}

void ProgressModel::buildStarted(int total)
{
    m_phase = Phase::Build;
    m_start = now();
    m_total = total;
    m_done = m_copied = m_folders = m_warnings = m_previews = m_previewsTotal = m_keptAside = 0;
    m_films = m_filmsTotal = m_filmsFailed = 0;
    m_filmToolsMissing = false;
    // -1 means that no guess has been told. m_filmsLeftAt needs no reset, since it is read only
    // with a guess of 0 or more and buildFilms sets both.
    m_filmsLeftMs = -1;
    m_albumFolder.clear();
    m_lastFolderCounted.clear();
    changed();
}

void ProgressModel::buildCopying(const QString &albumFolder)
{
    m_albumFolder = albumFolder;
    changed();
}

void ProgressModel::buildFileDone(const QString &albumFolder, bool copied)
{
    // A file that was not copied counts as done too, so that the bar can still reach its end.
    ++m_done;
    if (copied) {
        ++m_copied;
        // Files go into their folders in order: a folder not met before is a new one.
        if (albumFolder != m_lastFolderCounted) {
            ++m_folders;
            m_lastFolderCounted = albumFolder;
        }
    }
    changed();
}

void ProgressModel::buildWarning()
{
    ++m_warnings;
    changed();
}

void ProgressModel::buildPreviews(int done, int total)
{
    m_previews = done;
    m_previewsTotal = total;
    changed();
}

void ProgressModel::buildFilms(int done, int total, int failed, bool toolsMissing, qint64 msLeft)
{
    m_films = done;
    m_filmsTotal = total;
    m_filmsFailed = failed;
    m_filmToolsMissing = toolsMissing;
    m_filmsLeftMs = msLeft;
    // The guess is stored with the moment it was told, so view() can count it down between two
    // calls.
    m_filmsLeftAt = now();
    changed();
}

void ProgressModel::buildResources()
{
    // m_start stays as it was: the time shown goes on from the start of the build.
    m_phase = Phase::Resources;
    changed();
}

void ProgressModel::buildKeptAside(int files)
{
    m_keptAside = files;
    changed();
}

void ProgressModel::buildEnded()
{
    m_ended = Phase::Build;
    m_phase = Phase::Summary;
    m_end = now();
    changed();
}

void ProgressModel::sortStarted(int total)
{
    m_phase = Phase::Sort;
    m_start = now();
    m_sortTotal = total;
    m_sortRead = 0;
    changed();
}

void ProgressModel::sortRead(int done)
{
    // A repeated count changes nothing on screen, so the listener is not called for it.
    if (done == m_sortRead)
        return;
    m_sortRead = done;
    changed();
}

void ProgressModel::sortEnded()
{
    m_ended = Phase::Sort;
    m_phase = Phase::Summary;
    m_end = now();
    changed();
}

void ProgressModel::commandStarted()
{
    // Only a finished summary is cleared; a command that starts during a scan, a sort or a build
    // leaves its progress showing.
    if (m_phase != Phase::Summary)
        return;
    m_phase = Phase::Idle;
    changed();
}

QString ProgressModel::passedOverText() const
{
    if (m_passedOver.isEmpty())
        return QString();
    // The commonest types first, so that the line says most where it is cut.
    QList<QPair<QString, int>> types;
    for (auto it = m_passedOver.constBegin(); it != m_passedOver.constEnd(); ++it)
        types.append({it.key(), it.value()});
    std::sort(types.begin(), types.end(), [](const auto &a, const auto &b) {
        // Equal counts go by name, which gives the line a fixed order.
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    QStringList parts;
    for (const auto &[type, count] : std::as_const(types))
        parts.append(QString::number(count) + u' ' + type);
    return QStringLiteral("non elencati: ") + parts.join(QStringLiteral(", "));
}

ProgressModel::View ProgressModel::view() const
{
    // Lowered before the counts are read, so that the next change calls the listener again.
    m_pending = false;
    View v;
    v.phase = m_phase;
    const qint64 ms = elapsed();
    const QString clock = clockText(ms);
    switch (m_phase) {
    case Phase::Idle: break;
    case Phase::Scan:
        v.line1 = QStringLiteral("Trovati ") + counted(m_found, "file", "files");
        v.line2 = m_folder;
        v.line2IsPath = true;
        v.title = counted(m_found, "file", "files");
        v.bar = true;
        break;
    case Phase::Build:
    case Phase::Resources: {
        // The product is taken in 64 bits, as 100 times the count can pass the range of an int.
        // Division rounds down, so 199 of 200 shows 99 and 100 appears only when all files are
        // done; a build of no files shows 100.
        const int percent = m_total > 0 ? int(qint64(m_done) * 100 / m_total) : 100;
        v.bar = true;
        // With no files the bar is 1 of 1, which is full, rather than an empty range.
        v.barMaximum = qMax(m_total, 1);
        v.barValue = m_total > 0 ? m_done : 1;
        const QString count = QString::number(m_done) + QStringLiteral(" di ") + QString::number(m_total);
        // What is done on the first line, the time and the images on the second; each line
        // stays within the 168 pixels of the band at the lengths a large build reaches.
        const bool filesLeft = m_done < m_total;
        if (m_phase == Phase::Resources)
            v.line1 = count + QStringLiteral(" - risorse del sito");
        // Once the files are copied, the films are what the build waits for, and the bar
        // counts them.
        else if (!filesLeft && m_films < m_filmsTotal) {
            // The line names the film after those finished while the bar counts the finished ones:
            // with 2 of 5 done it reads "film 3 di 5" and the bar stands at 2.
            v.line1 = QStringLiteral("film ") + QString::number(m_films + 1) + QStringLiteral(" di ")
                + QString::number(m_filmsTotal);
            v.barMaximum = m_filmsTotal;
            v.barValue = m_films;
        } else {
            v.line1 = m_albumFolder.isEmpty() ? count : count + QStringLiteral(" - ") + m_albumFolder;
        }
        if (m_warnings > 0)
            v.line1 += QStringLiteral(", ") + counted(m_warnings, "avviso", "avvisi");
        QStringList parts{clock};
        // -1 means no guess. The files' guess assumes an even pace: 20 of 100 done in 10 s leaves
        // 10 * 80 / 20 = 40 s. If the films' guess is longer, it is the one shown: 60 s told 5 s
        // ago counts as 55 s.
        qint64 left = -1;
        if (m_phase == Phase::Build && m_done > 0 && filesLeft && ms >= estimateAfterMs)
            left = ms * (m_total - m_done) / m_done;
        // The films' own guess, counted down since it was told.
        if (m_phase == Phase::Build && m_filmsLeftMs >= 0 && m_films < m_filmsTotal && ms >= estimateAfterMs)
            left = qMax(left, qMax<qint64>(0, m_filmsLeftMs - (now() - m_filmsLeftAt)));
        // Rounded up to a whole second, because clockText drops the rest: 40001 ms shows "0:41",
        // and "0:00" appears only when nothing is left.
        if (left >= 0)
            parts.append(QStringLiteral("restano ") + clockText((left + 999) / 1000 * 1000));
        // How many images there are to make is known once every file is copied.
        if (m_previewsTotal > 0)
            parts.append(QStringLiteral("anteprime ") + QString::number(m_previews)
                         + (filesLeft ? QString() : QStringLiteral(" di ") + QString::number(m_previewsTotal)));
        v.line2 = parts.join(QStringLiteral(", "));
        v.title = QString::number(percent) + u'%';
        break;
    }
    case Phase::Sort:
        v.line1 = QStringLiteral("Leggo le date di scatto");
        v.line2 = QString::number(m_sortRead) + QStringLiteral(" di ") + QString::number(m_sortTotal)
            + QStringLiteral(", ") + clock;
        // As in a build, an empty sort shows 100% and a full bar.
        v.title = QString::number(m_sortTotal > 0 ? qint64(m_sortRead) * 100 / m_sortTotal : 100) + u'%';
        v.bar = true;
        v.barMaximum = qMax(m_sortTotal, 1);
        v.barValue = m_sortTotal > 0 ? m_sortRead : 1;
        break;
    case Phase::Summary:
        // The last branch below serves the build, the one other phase that an ended call stores.
        if (m_ended == Phase::Sort) {
            v.line1 = QStringLiteral("Ordinati ") + counted(m_sortTotal, "file", "files")
                + QStringLiteral(" per data di scatto, ") + clock;
        } else if (m_ended == Phase::Scan) {
            v.line1 = QStringLiteral("Trovati ") + counted(m_found, "file", "files") + QStringLiteral(" in ")
                + counted(m_foldersRead, "cartella", "cartelle") + QStringLiteral(", ") + clock;
            v.line2 = passedOverText();
        } else
            v.line1 = counted(m_copied, "file", "files") + QStringLiteral(" in ")
                + counted(m_folders, "cartella", "cartelle") + QStringLiteral(", ")
                + counted(m_warnings, "avviso", "avvisi") + QStringLiteral(", ") + clock;
        // Told once here, not in a box per film.
        if (m_ended == Phase::Build && m_filmToolsMissing)
            v.line1 += QStringLiteral(", ffmpeg mancante: film e suoni senza versione web");
        else if (m_ended == Phase::Build && m_filmsFailed > 0)
            v.line1 += QStringLiteral(", ")
                + counted(m_filmsFailed, "film o suono senza versione web", "film o suoni senza versione web");
        // m_keptAside is reset only by buildStarted and outlives its build, so without the test of
        // m_ended the summary of a later scan or sort would show it too.
        if (m_ended == Phase::Build && m_keptAside > 0)
            v.line2 = QStringLiteral("Tenuti a parte: ") + counted(m_keptAside, "file", "files")
                + QStringLiteral(" (utente)");
        v.title = v.line1;
        break;
    }
    return v;
}

}  // namespace gal
