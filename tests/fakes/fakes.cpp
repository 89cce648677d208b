/*
 * Fakes that note what was asked and answer from queued or preset values, many running a test's
 * hook in between. FakeProgress passes each report on to ProgressModel, with a hook before it and
 * the record after it. In FaultyFileSystem the operations that can be made to fail ask injected
 * first, and a matching fault's error is returned instead of calling RealFileSystem. Faults of
 * writing and closing are looked up when a file is opened and take effect later, through a
 * FailingWriter around the real writer.
 */
#include "tests/fakes/fakes.h"

namespace gal {

void FakeMessages::beep()
{
    shown.append({Beep, QString()});
    if (onShown)
        onShown(shown.last());
}

void FakeMessages::showOk(const QString &text)
{
    shown.append({Ok, text});
    if (onShown)
        onShown(shown.last());
}

bool FakeMessages::askYesNo(const QString &text)
{
    shown.append({YesNo, text});
    if (onShown)
        onShown(shown.last());
    // The hook has already run, so it can still queue the answer to the very question it was
    // shown.
    if (answers.isEmpty()) {
        ++unanswered;
        return defaultAnswer;
    }
    return answers.dequeue();
}

QStringList FakeMessages::texts() const
{
    QStringList out;
    for (const Shown &s : shown)
        if (s.kind != Beep)
            out.append(s.text);
    return out;
}

int FakeMessages::beeps() const
{
    int n = 0;
    for (const Shown &s : shown)
        n += s.kind == Beep;
    return n;
}

bool FakeEvents::process()
{
    ++calls;
    // The hook runs before quit is read: if it requests the end of the program, this same call
    // returns false.
    if (hook)
        hook();
    return !quit;
}

QString FakePickers::filePicker(const QString &caption, const QString &startFolder, const QString &pattern1,
                                const QString &pattern2, int mode, Pick pick)
{
    // The call is recorded before the hook runs and before an answer is taken. Both pickers take
    // from the one answers queue, so a test fills it in the order in which they open.
    calls.append({false, caption, startFolder, pattern1, pattern2, mode, pick});
    if (onOpen)
        onOpen(calls.last());
    return answers.isEmpty() ? QString() : answers.dequeue();
}

QString FakePickers::fileDialog(const QString &startFolder, const QString &pattern1, const QString &pattern2)
{
    // The standard dialog is given no caption, mode or pick; the values recorded for them here are
    // fixed fillers.
    calls.append({true, QString(), startFolder, pattern1, pattern2, 0, Pick::FileOrFolder});
    if (onOpen)
        onOpen(calls.last());
    return answers.isEmpty() ? QString() : answers.dequeue();
}

bool FakeViewer::openWithDesktop(const QString &page)
{
    desktopOpened.append(page);
    return desktopWorks;
}

bool FakeViewer::openWithCommand(const QString &page)
{
    commandOpened.append(page);
    return commandWorks;
}

void FakeProgress::before(const QString &report)
{
    if (beforeReport)
        beforeReport(report);
}

void FakeProgress::record(const QString &report)
{
    reports.append(report);
    if (onReport)
        onReport(report);
}

// The reports below share one order: beforeReport first, so that it can set the clock the model
// reads, then the model's own handling, then the record and onReport, which sees the model already
// updated.
void FakeProgress::scanStarted()
{
    const QString report = QStringLiteral("scanStarted");
    before(report);
    ProgressModel::scanStarted();
    record(report);
}

void FakeProgress::scanFolder(const QString &folder)
{
    const QString report = QStringLiteral("scanFolder ") + folder;
    before(report);
    ProgressModel::scanFolder(folder);
    record(report);
}

void FakeProgress::scanListed()
{
    const QString report = QStringLiteral("scanListed");
    before(report);
    ProgressModel::scanListed();
    record(report);
}

void FakeProgress::scanEnded()
{
    const QString report = QStringLiteral("scanEnded");
    before(report);
    ProgressModel::scanEnded();
    record(report);
}

void FakeProgress::buildStarted(int total)
{
    const QString report = QStringLiteral("buildStarted %1").arg(total);
    before(report);
    ProgressModel::buildStarted(total);
    record(report);
}

void FakeProgress::buildCopying(const QString &albumFolder)
{
    const QString report = QStringLiteral("buildCopying ") + albumFolder;
    before(report);
    ProgressModel::buildCopying(albumFolder);
    record(report);
}

void FakeProgress::buildFileDone(const QString &albumFolder, bool copied)
{
    // The flag is written as 1 or 0.
    const QString report = QStringLiteral("buildFileDone %1 %2").arg(albumFolder).arg(int(copied));
    before(report);
    ProgressModel::buildFileDone(albumFolder, copied);
    record(report);
}

void FakeProgress::buildWarning()
{
    const QString report = QStringLiteral("buildWarning");
    before(report);
    ProgressModel::buildWarning();
    record(report);
}

void FakeProgress::buildPreviews(int done, int total)
{
    const QString report = QStringLiteral("buildPreviews %1 %2").arg(done).arg(total);
    before(report);
    ProgressModel::buildPreviews(done, total);
    record(report);
}

void FakeProgress::buildResources()
{
    const QString report = QStringLiteral("buildResources");
    before(report);
    ProgressModel::buildResources();
    record(report);
}

void FakeProgress::buildEnded()
{
    const QString report = QStringLiteral("buildEnded");
    before(report);
    ProgressModel::buildEnded();
    record(report);
}

namespace {

// Wraps a real writer and turns faults into errors at the chosen moment. It owns the inner writer,
// and an empty FsError for either failure means that this failure does not happen.
class FailingWriter : public LineWriter {
public:
    FailingWriter(std::unique_ptr<LineWriter> inner, FsError writeFailure, int linesBefore, FsError closeFailure)
        : m_inner(std::move(inner)), m_writeFailure(std::move(writeFailure)), m_linesBefore(linesBefore),
          m_closeFailure(std::move(closeFailure))
    {
    }
    void writeLine(const QByteArray &line) override
    {
        // With linesBefore at 2, two lines reach the inner writer and the third sets the error.
        // Dropped lines are not counted, so m_written stays at the limit and later lines are
        // dropped too.
        if (m_writeFailure && m_written >= m_linesBefore) {
            if (!m_error)
                m_error = m_writeFailure;
            return;
        }
        m_inner->writeLine(line);
        ++m_written;
    }
    // As the real writer ends after a failed write or a failed closing: a replaced file
    // is not put in place.
    FsError close() override
    {
        // A write that failed earlier keeps its error; the closing fault counts only when there is
        // none.
        if (!m_error)
            m_error = m_closeFailure;
        if (m_error) {
            m_inner->abandon();
            return m_error;
        }
        m_error = m_inner->close();
        return m_error;
    }
    void abandon() override { m_inner->abandon(); }
    // The injected error comes first, as the inner writer knows nothing of the lines it was never
    // given.
    FsError error() const override { return m_error ? m_error : m_inner->error(); }

private:
    std::unique_ptr<LineWriter> m_inner;
    FsError m_writeFailure;
    int m_linesBefore;
    FsError m_closeFailure;
    int m_written = 0;
    FsError m_error;
};

bool twoPaths(FaultyFileSystem::Op op) { return op == FaultyFileSystem::Copy || op == FaultyFileSystem::Rename; }

const char *opName(FaultyFileSystem::Op op)
{
    // Indexed by the value of Op, so the names must stay in the order of the enum. They also begin
    // the log lines that tests compare.
    static const char *names[] = {"enumerate", "openRead", "create",     "write", "copy",
                                  "rename",    "makeDir",  "setCurrent", "close", "whole"};
    return names[op];
}

}  // namespace

void FaultyFileSystem::fail(Op op, const QString &path, int number, int times, int linesBefore)
{
    // A copy or a rename set without a side would be ambiguous, so the wrong overload stops the
    // test program at once instead of leaving a fault that matches the wrong path.
    if (twoPaths(op))
        qFatal("FaultyFileSystem::fail: a %s fault names its side, source or destination", opName(op));
    std::lock_guard lock(m_mutex);
    faults.append({op, Source, path, number, times, linesBefore});
}

void FaultyFileSystem::fail(Op op, Side side, const QString &path, int number, int times)
{
    if (!twoPaths(op))
        qFatal("FaultyFileSystem::fail: a %s fault has one path and no side", opName(op));
    std::lock_guard lock(m_mutex);
    faults.append({op, side, path, number, times, 0});
}

// Takes one use of the first fault that matches; the caller holds the lock.
FsError FaultyFileSystem::firstFault(Op op, const QString &source, const QString &destination, int *linesBefore)
{
    for (Fault &f : faults) {
        // A fault whose uses have run out stays in the list with times at 0 and is passed over, so
        // a later fault on the same path can take its turn. It still counts for placesAhead, which
        // looks only at whether the list is empty.
        if (f.op != op || f.times == 0 || f.path != (f.side == Source ? source : destination))
            continue;
        // A negative count is never lowered and so lasts for good; with times at 2, two calls fail
        // and the third goes through.
        if (f.times > 0)
            --f.times;
        if (linesBefore)
            *linesBefore = f.linesBefore;
        return fsError(f.number);
    }
    return {};
}

FsError FaultyFileSystem::injected(Op op, const QString &path, int *linesBefore)
{
    std::lock_guard lock(m_mutex);
    // Opening the file has already logged a create, so the lookups for its writing and closing add
    // no lines of their own. The other attempts are logged before the fault is looked up, so
    // failed ones appear too.
    if (op != Write && op != Close)
        log.append(QString::fromLatin1(opName(op)) + u' ' + path);
    return firstFault(op, path, QString(), linesBefore);
}

FsError FaultyFileSystem::injected(Op op, const QString &source, const QString &destination)
{
    std::lock_guard lock(m_mutex);
    // One line holds both paths, source first, under a single lock with the lookup, so log and
    // fault count stay in step across threads.
    log.append(QString::fromLatin1(opName(op)) + u' ' + source + u' ' + destination);
    return firstFault(op, source, destination, nullptr);
}

QString FaultyFileSystem::programFolder() const
{
    return programDir.isEmpty() ? RealFileSystem::programFolder() : programDir;
}

QString FaultyFileSystem::homeFolder() const { return homeDir.isEmpty() ? RealFileSystem::homeFolder() : homeDir; }

QString FaultyFileSystem::picturesFolder() const
{
    return picturesDir.isEmpty() ? RealFileSystem::picturesFolder() : picturesDir;
}

bool FaultyFileSystem::canWrite(const QString &folder) const
{
    // The folder must be spelled as it is in readOnly; the real check still applies to the rest.
    return !readOnly.contains(folder) && RealFileSystem::canWrite(folder);
}

FsError FaultyFileSystem::enumerate(const QString &folder, FolderListing &listing, const std::function<bool()> &pause)
{
    if (FsError e = injected(Enumerate, folder)) {
        // Entries left from an earlier folder must not pass for the result of a failed listing.
        listing.clear();
        return e;
    }
    return RealFileSystem::enumerate(folder, listing, pause);
}

std::unique_ptr<LineReader> FaultyFileSystem::openRead(const QString &path, FsError *error)
{
    if (FsError e = injected(OpenRead, path)) {
        if (error)
            *error = e;
        return nullptr;
    }
    return RealFileSystem::openRead(path, error);
}

std::unique_ptr<LineWriter> FaultyFileSystem::create(const QString &path, FsError *error, const ExistingCheck &existing)
{
    // A destination refused by the check leaves no log line and uses up no fault.
    FsError e = existing ? existing(path) : FsError{};
    if (!e)
        e = injected(Create, path);
    if (e) {
        if (error)
            *error = e;
        return nullptr;
    }
    return withWriteFaults(RealFileSystem::create(path, error, existing), path);
}

std::unique_ptr<LineWriter> FaultyFileSystem::replace(const QString &path, FsError *error)
{
    // Replacing shares the Create faults, so one set with times at 1 is spent by whichever of
    // create and replace opens the path first.
    if (FsError e = injected(Create, path)) {
        if (error)
            *error = e;
        return nullptr;
    }
    return withWriteFaults(RealFileSystem::replace(path, error), path);
}

std::unique_ptr<LineWriter> FaultyFileSystem::withWriteFaults(std::unique_ptr<LineWriter> writer, const QString &path)
{
    if (writer) {
        int linesBefore = 0;
        // Both faults are used up here, at the opening, not when a line is written: a Write fault
        // with times at 1 covers this one file even if too few lines follow to reach it.
        const FsError onWrite = injected(Write, path, &linesBefore);
        const FsError onClose = injected(Close, path);
        if (onWrite || onClose)
            return std::make_unique<FailingWriter>(std::move(writer), onWrite, linesBefore, onClose);
    }
    return writer;
}

FsError FaultyFileSystem::copyFile(const QString &src, const QString &dst, const std::atomic<bool> *stop,
                                   const ExistingCheck &existing)
{
    // The fault comes before the existing check, which is only handed on to the real copy;
    // placeCopy asks the check first.
    if (FsError e = injected(Copy, src, dst))
        return e;
    return RealFileSystem::copyFile(src, dst, stop, existing);
}

FsError FaultyFileSystem::placeCopy(StagedCopy &staged, const QString &src, const QString &dst,
                                    const ExistingCheck &existing)
{
    if (FsError e = existing ? existing(dst) : FsError{})
        return e;
    if (FsError e = injected(Copy, src, dst))
        return e;
    return RealFileSystem::placeCopy(staged, src, dst, existing);
}

FsError FaultyFileSystem::rename(const QString &from, const QString &to)
{
    if (FsError e = injected(Rename, from, to))
        return e;
    return RealFileSystem::rename(from, to);
}

FsError FaultyFileSystem::makeDir(const QString &path)
{
    if (FsError e = injected(MakeDir, path))
        return e;
    return RealFileSystem::makeDir(path);
}

FsError FaultyFileSystem::setCurrent(const QString &path)
{
    if (FsError e = injected(SetCurrent, path))
        return e;
    return RealFileSystem::setCurrent(path);
}

FsError FaultyFileSystem::writeWhole(const QString &path, const QByteArray &data)
{
    if (FsError e = injected(Whole, path))
        return e;
    return RealFileSystem::writeWhole(path, data);
}

FsError FaultyFileSystem::copyWhole(const QString &source, const QString &path)
{
    // Only the destination is matched and logged; a fault set on the source path has no effect
    // here.
    if (FsError e = injected(Whole, path))
        return e;
    return RealFileSystem::copyWhole(source, path);
}

}  // namespace gal
