#pragma once

// Test stand-ins for the platform: they record what the program asked and answer from
// queues that a test fills before it clicks.

#include "platform/file_system.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/ui_services.h"

#include <QList>
#include <QQueue>
#include <QStringList>
#include <functional>
#include <mutex>
#include <optional>

namespace gal {

class FakeMessages : public Messages {
public:
    enum Kind { Beep, Ok, YesNo };
    struct Shown {
        Kind kind;
        QString text;
    };

    void beep() override;
    void showOk(const QString &text) override;
    bool askYesNo(const QString &text) override;

    // Answers for the next questions, in order; unanswered questions are counted and
    // answered with defaultAnswer.
    QQueue<bool> answers;
    bool defaultAnswer = true;
    int unanswered = 0;
    QList<Shown> shown;
    // Runs after a message is recorded (to click in the middle of a modal box).
    std::function<void(const Shown &)> onShown;

    QStringList texts() const;  // the texts of the OK boxes and questions, in order
    int beeps() const;
    void clear()
    {
        shown.clear();
        answers.clear();
        unanswered = 0;
    }
};

class FakeCursor : public Cursor {
public:
    void setBusy(bool on) override
    {
        changes.append(on);
        busy = on;
    }
    QList<bool> changes;
    bool busy = false;
};

class FakeEvents : public Events {
public:
    bool process() override;
    bool quitting() const override { return quit; }
    void requestQuit() override { quit = true; }
    int calls = 0;
    bool quit = false;
    // Runs on every call, as if the user had clicked meanwhile.
    std::function<void()> hook;
};

class FakeScreen : public Screen {
public:
    double widthPixels() const override { return width; }
    double width = 1024;
};

class FakePickers : public Pickers {
public:
    struct Call {
        bool standardDialog;
        QString caption;
        QString startFolder;
        QString pattern1;
        QString pattern2;
        int mode;
        Pick pick;
    };
    QString filePicker(const QString &caption, const QString &startFolder, const QString &pattern1,
                       const QString &pattern2, int mode, Pick pick) override;
    QString fileDialog(const QString &startFolder, const QString &pattern1, const QString &pattern2) override;

    QQueue<QString> answers;  // empty queue answers "" (cancelled)
    QList<Call> calls;
    // Runs while the picker is open, to see what the program had set up before it.
    std::function<void(const Call &)> onOpen;
};

class FakeViewer : public PageViewer {
public:
    bool openWithDesktop(const QString &page) override;
    bool openWithCommand(const QString &page) override;
    bool desktopWorks = true;
    bool commandWorks = true;
    QStringList desktopOpened;  // every page asked of the desktop handler
    QStringList commandOpened;  // every page asked of the command line
};

// The real file system with chosen failures: an operation on a given path fails with a
// given VB-style number. The path is compared whole; a copy or a rename names the side
// (its source or its destination) that the path is on. A build copies on a thread of its
// own, so the log and the faults are kept under a lock while a build runs.
//
// Write and Close concern the files that create() and replace() open: Write makes the
// lines fail from the line numbered linesBefore on (0: from the first line), the lines
// before it reaching the file; Close lets every line through and makes the closing fail.
// Whole concerns the files of writeWhole() and copyWhole() (the web images, the folders'
// lists of images, the caches), by the path they are written to.
class FaultyFileSystem : public RealFileSystem {
public:
    enum Op { Enumerate, OpenRead, Create, Write, Copy, Rename, MakeDir, SetCurrent, Close, Whole };
    enum Side { Source, Destination };
    struct Fault {
        Op op;
        Side side;  // Source for the operations on one path
        QString path;
        int number;
        int times = -1;  // -1: every time
        int linesBefore = 0;
    };

    // An operation on one path: Enumerate, OpenRead, Create, Write, MakeDir, SetCurrent, Close,
    // Whole.
    void fail(Op op, const QString &path, int number, int times = -1, int linesBefore = 0);
    // A copy or a rename whose source or destination is path.
    void fail(Op op, Side side, const QString &path, int number, int times = -1);

    QString programFolder() const override;
    QString homeFolder() const override;
    QString picturesFolder() const override;
    bool canWrite(const QString &folder) const override;
    FsError enumerate(const QString &folder, FolderListing &listing, const std::function<bool()> &pause) override;
    std::unique_ptr<LineReader> openRead(const QString &path, FsError *error = nullptr) override;
    // The check on what is there comes first, as the build checked its destinations before
    // it asked for a file.
    std::unique_ptr<LineWriter> create(const QString &path, FsError *error = nullptr,
                                       const ExistingCheck &existing = {}) override;
    // Fails and logs as a create.
    std::unique_ptr<LineWriter> replace(const QString &path, FsError *error = nullptr) override;
    FsError copyFile(const QString &src, const QString &dst, const std::atomic<bool> *stop = nullptr,
                     const ExistingCheck &existing = {}) override;
    // A copy's faults and its place in the log are its placing's, where its name is known:
    // a staged and placed copy fails and logs as copyFile does, once.
    FsError placeCopy(StagedCopy &staged, const QString &src, const QString &dst,
                      const ExistingCheck &existing = {}) override;
    FsError rename(const QString &from, const QString &to) override;
    FsError makeDir(const QString &path) override;
    FsError setCurrent(const QString &path) override;
    FsError writeWhole(const QString &path, const QByteArray &data) override;
    FsError copyWhole(const QString &source, const QString &path) override;

    // Copies named ahead of their turn, as the real file system allows, unless a fault is
    // set: a fault set for a copy meets that copy at its turn. A test may say either way
    // (a fault set for every copy of a file is met at its turn all the same).
    std::optional<bool> placeAhead;
    bool placesAhead() const override { return placeAhead.value_or(faults.isEmpty()); }

    QString programDir;  // empty: the real program folder
    QString homeDir;  // empty: the real home folder
    QString picturesDir;  // empty: the real pictures folder
    QStringList readOnly;  // folders this user cannot write, besides those the real check finds
    QList<Fault> faults;
    // What was attempted, as "op path" lines, for tests that check order.
    QStringList log;

private:
    FsError injected(Op op, const QString &path, int *linesBefore = nullptr);
    FsError injected(Op op, const QString &source, const QString &destination);
    FsError firstFault(Op op, const QString &source, const QString &destination, int *linesBefore);
    std::unique_ptr<LineWriter> withWriteFaults(std::unique_ptr<LineWriter> writer, const QString &path);
    std::mutex m_mutex;
};

// The window's own progress figures on a clock that a test sets, recording every report
// in order ("buildFileDone dir_0001 1").
class FakeProgress : public ProgressModel {
public:
    void scanStarted() override;
    void scanFolder(const QString &folder) override;
    void scanListed() override;
    void scanEnded() override;
    void buildStarted(int total) override;
    void buildCopying(const QString &albumFolder) override;
    void buildFileDone(const QString &albumFolder, bool copied) override;
    void buildWarning() override;
    void buildPreviews(int done, int total) override;
    void buildResources() override;
    void buildEnded() override;

    qint64 clockMs = 0;
    QStringList reports;
    // Run before each report takes effect (to set the clock it is made at), and after.
    std::function<void(const QString &)> beforeReport;
    std::function<void(const QString &)> onReport;

protected:
    qint64 now() const override { return clockMs; }

private:
    void before(const QString &report);
    void record(const QString &report);
};

// One complete set of fakes, ready to hand to the window.
struct FakePlatform {
    FakeMessages messages;
    FakeCursor cursor;
    FakeEvents events;
    FakeScreen screen;
    FaultyFileSystem fs;
    FakePickers pickers;
    FakeViewer viewer;
    FakeProgress progress;

    Platform platform() { return Platform{messages, cursor, events, screen, fs, pickers, viewer, progress}; }
};

}  // namespace gal
