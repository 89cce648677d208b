/*
 * Test doubles for the user interface and the file system. Messages, picker calls and opened pages
 * are recorded, and the results come from fields a test sets beforehand; queued answers are used
 * up in order, with a fallback once the queue is empty. Hooks run after the call is recorded and
 * before its result is taken, so a hook can still change that result. File operations go on to
 * RealFileSystem unless injected() first finds a matching fault.
 */
#include "fakes.h"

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
    // The hook runs before the queue is looked at, so it can read the question just recorded and
    // queue the reply to it. A question that finds no reply raises unanswered, which lets a test
    // notice it.
    shown.append({YesNo, text});
    if (onShown)
        onShown(shown.last());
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
    // quit is read after the hook: a hook that sets it makes this same call return false.
    ++calls;
    if (hook)
        hook();
    return !quit;
}

QString FakePickers::filePicker(const QString &caption, const QString &startFolder, const QString &pattern1,
                                const QString &pattern2, int mode)
{
    calls.append({false, caption, startFolder, pattern1, pattern2, mode});
    if (onOpen)
        onOpen(calls.last());
    return answers.isEmpty() ? QString() : answers.dequeue();
}

QString FakePickers::fileDialog(const QString &startFolder, const QString &pattern1, const QString &pattern2)
{
    calls.append({true, QString(), startFolder, pattern1, pattern2, 0});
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

namespace {

// Drops each line it is given and reports the injected failure from the first writeLine on. Until
// then error() is clear, so a file that gets no line closes without an error.
class FailingWriter : public LineWriter {
public:
    FailingWriter(std::unique_ptr<LineWriter> inner, FsError failure)
        : m_inner(std::move(inner)), m_failure(std::move(failure)) {}
    void writeLine(const QByteArray &) override { m_error = m_failure; }
    FsError close() override
    {
        // The inner writer is closed to release its file; its own result is dropped in favour of
        // the injected one.
        m_inner->close();
        return m_error;
    }
    FsError error() const override { return m_error; }

private:
    std::unique_ptr<LineWriter> m_inner;
    FsError m_failure;
    FsError m_error;
};

}  // namespace

FsError FaultyFileSystem::injected(Op op, const QString &path)
{
    // Indexed by op, so the words must stay in the order of the Op enumerators.
    static const char *names[] = {"enumerate", "openRead", "create", "write", "copy", "rename", "makeDir", "setCurrent"};
    // Guards both the log and the countdown in faults when calls come from several threads.
    std::lock_guard lock(m_mutex);
    // A Write check follows a create that is already in the log, so it gets no entry of its own.
    if (op != Write)
        log.append(QString::fromLatin1(names[op]) + u' ' + path);
    // The first fault that fits wins. A positive times counts down to 0 and is then spent: with 2,
    // two matching calls fail and the third passes. A negative times is never lowered, so that
    // fault stays active.
    for (Fault &f : faults) {
        if (f.op != op || f.times == 0 || !path.contains(f.pathContains))
            continue;
        if (f.times > 0)
            --f.times;
        return {f.number, errorDescription(f.number)};
    }
    return {};
}

QString FaultyFileSystem::programFolder() const
{
    return programDir.isEmpty() ? RealFileSystem::programFolder() : programDir;
}

QString FaultyFileSystem::homeFolder() const
{
    return homeDir.isEmpty() ? RealFileSystem::homeFolder() : homeDir;
}

FsError FaultyFileSystem::enumerate(const QString &folder, FolderListing &listing)
{
    if (FsError e = injected(Enumerate, folder)) {
        // A caller may reuse one listing for several folders; clearing it keeps the previous names
        // from passing as this folder's.
        listing.clear();
        return e;
    }
    return RealFileSystem::enumerate(folder, listing);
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

std::unique_ptr<LineWriter> FaultyFileSystem::create(const QString &path, FsError *error)
{
    if (FsError e = injected(Create, path)) {
        if (error)
            *error = e;
        return nullptr;
    }
    auto writer = RealFileSystem::create(path, error);
    if (writer) {
        // Looked for once per file, after the real file exists, so times counts files and not
        // lines: with 1, one file loses all its lines and the next is written normally.
        if (FsError e = injected(Write, path))
            return std::make_unique<FailingWriter>(std::move(writer), e);
    }
    return writer;
}

FsError FaultyFileSystem::copyFile(const QString &src, const QString &dst)
{
    // Both paths are joined into one text, so a fault's pathContains can match the source or the
    // destination.
    if (FsError e = injected(Copy, src + u' ' + dst))
        return e;
    return RealFileSystem::copyFile(src, dst);
}

FsError FaultyFileSystem::rename(const QString &from, const QString &to)
{
    if (FsError e = injected(Rename, from + u' ' + to))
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

}  // namespace gal
