#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <functional>

namespace gal {

// What a running scan or build tells of its work, for the window to show. The calls only
// keep figures: the window reads them when it handles its events, so a call per file
// costs the work next to nothing.
class Progress {
public:
    virtual ~Progress() = default;

    // A scan: each folder as it is read, each entry as it is listed.
    virtual void scanStarted() = 0;
    virtual void scanFolder(const QString &folder) = 0;
    virtual void scanListed() = 0;
    // A file of a folder read that the type asked for leaves out.
    virtual void scanPassedOver(QStringView name) = 0;
    virtual void scanEnded() = 0;

    // A build of `total` entries. Each file's copy starts into an album folder, then the
    // file is done, copied or not; a failure told in a message is a warning.
    virtual void buildStarted(int total) = 0;
    virtual void buildCopying(const QString &albumFolder) = 0;
    virtual void buildFileDone(const QString &albumFolder, bool copied) = 0;
    virtual void buildWarning() = 0;
    // Previews and screen images made beside the copies, out of those to make.
    virtual void buildPreviews(int done, int total) = 0;
    // Films and sounds: those done out of those found, those that got no web version or
    // poster, whether the tools were missing, and the time their web versions still take
    // (-1: not known yet).
    virtual void buildFilms(int done, int total, int failed, bool toolsMissing, qint64 msLeft)
    {
        Q_UNUSED(done)
        Q_UNUSED(total)
        Q_UNUSED(failed)
        Q_UNUSED(toolsMissing)
        Q_UNUSED(msLeft)
    }
    // The templates and images copied beside the page, after the album folders.
    virtual void buildResources() = 0;
    // Files of the user's found at the site's names, kept beside under names of their own:
    // the count so far, told once in the summary.
    virtual void buildKeptAside(int files) = 0;
    virtual void buildEnded() = 0;
};

// The figures of the work under way, and the texts the window shows for them: two short
// lines and a bar in the window, a prefix of the window title, and once the work has
// ended a one-line summary that stays until the next command.
class ProgressModel : public Progress {
public:
    enum class Phase { Idle, Scan, Build, Resources, Summary, Sort };

    struct View {
        Phase phase = Phase::Idle;
        QString line1;
        QString line2;
        bool line2IsPath = false;  // a folder, which says most at its end
        QString title;  // put before the window's own title; empty while idle
        bool bar = false;
        int barMaximum = 0;  // 0: the bar only shows that work runs
        int barValue = 0;
    };

    ProgressModel();

    void scanStarted() override;
    void scanFolder(const QString &folder) override;
    void scanListed() override;
    void scanPassedOver(QStringView name) override;
    void scanEnded() override;
    void buildStarted(int total) override;
    void buildCopying(const QString &albumFolder) override;
    void buildFileDone(const QString &albumFolder, bool copied) override;
    void buildWarning() override;
    void buildPreviews(int done, int total) override;
    void buildFilms(int done, int total, int failed, bool toolsMissing, qint64 msLeft) override;
    void buildResources() override;
    void buildKeptAside(int files) override;
    void buildEnded() override;

    // The file list sorted by the dates its pictures were taken: `total` files to read.
    void sortStarted(int total);
    void sortRead(int done);
    void sortEnded();

    // A new command: the summary of the last work goes.
    void commandStarted();

    // The texts as they stand now, and the figures behind them.
    View view() const;
    Phase phase() const { return m_phase; }

    // Called at the first change after the view was last taken, so that the window
    // schedules one refresh however many files change meanwhile.
    void setListener(std::function<void()> listener) { m_listener = std::move(listener); }

    // Milliseconds on the clock of the figures.
    qint64 time() const { return now(); }

    // Minutes and seconds ("1:05"), with hours in front from an hour on ("1:02:03").
    static QString clockText(qint64 ms);

protected:
    // Milliseconds on a steady clock.
    virtual qint64 now() const;

private:
    void changed();
    qint64 elapsed() const;
    // "non elencati: 2 .jpeg, 1 .png", or empty.
    QString passedOverText() const;

    Phase m_phase = Phase::Idle;
    Phase m_ended = Phase::Idle;  // the work the summary tells of
    qint64 m_start = 0;
    qint64 m_end = 0;
    // Scan.
    int m_found = 0;
    int m_foldersRead = 0;
    QString m_folder;
    QHash<QString, int> m_passedOver;  // by type, ".jpeg"
    // Build.
    int m_total = 0;
    int m_done = 0;
    int m_copied = 0;
    int m_folders = 0;
    int m_warnings = 0;
    int m_previews = 0;
    int m_previewsTotal = 0;
    int m_films = 0;
    int m_filmsTotal = 0;
    int m_filmsFailed = 0;
    bool m_filmToolsMissing = false;
    qint64 m_filmsLeftMs = -1;
    qint64 m_filmsLeftAt = 0;  // when that was told
    int m_keptAside = 0;
    QString m_albumFolder;
    QString m_lastFolderCounted;
    // Sort.
    int m_sortTotal = 0;
    int m_sortRead = 0;

    QElapsedTimer m_clock;
    std::function<void()> m_listener;
    mutable bool m_pending = false;
};

}  // namespace gal
