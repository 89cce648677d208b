#pragma once

// What the window reaches outside itself, as the benchmarks give it: the real event
// handling and file system, and for the boxes, the pickers and the viewer stand-ins that
// need no user. A build is timed with the real busy cursor and screen, which it uses; a
// scan with stand-ins.
//
// scan_listing builds this header against older versions too (bench/compare_scan), where
// the window had no progress figures yet.

#include "platform/qt/qt_platform.h"
#include "tests/fakes/fakes.h"
#if __has_include("platform/progress.h")
#include "platform/progress.h"
#endif

#include <QString>

namespace gal::bench {

// The real file system over a program folder and a home folder (and so a cache of images)
// of the benchmark's choosing; empty, the real ones.
class BenchFileSystem : public RealFileSystem {
public:
    explicit BenchFileSystem(QString program) : m_program(std::move(program)) {}
    QString programFolder() const override { return m_program.isEmpty() ? RealFileSystem::programFolder() : m_program; }
    QString homeFolder() const override { return home.isEmpty() ? RealFileSystem::homeFolder() : home; }
    QString home;

private:
    QString m_program;
};

enum class Shown { Real, StandIns };

struct BenchPlatform {
    explicit BenchPlatform(Shown shown, const QString &program = {}) : fs(program), platform
    {
        messages, shown == Shown::Real ? static_cast<Cursor &>(qtCursor) : fakeCursor, events,
            shown == Shown::Real ? static_cast<Screen &>(qtScreen) : fakeScreen, fs, pickers, viewer
#if __has_include("platform/progress.h")
            ,
            progress
#endif
    }
    {
    }
    BenchPlatform(const BenchPlatform &) = delete;
    BenchPlatform &operator=(const BenchPlatform &) = delete;

    FakeMessages messages;
    FakeCursor fakeCursor;
    QtCursor qtCursor;
    QtEvents events;
    FakeScreen fakeScreen;
    QtScreen qtScreen;
    BenchFileSystem fs;
    FakePickers pickers;
    FakeViewer viewer;
#if __has_include("platform/progress.h")
    ProgressModel progress;
#endif
    Platform platform;
};

}  // namespace gal::bench
