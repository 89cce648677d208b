#pragma once

// The platform on a terminal, for a build from the command line: Qt Core only, with no
// display, no window and no platform plugin.

#include "platform/platform.h"

#include <QElapsedTimer>
#include <cstdio>

namespace gal {

// Standard error as the run's log. Where it is a terminal, the progress is one line that
// is written over in place; elsewhere (a file, a pipe, a scheduled job's mail) the
// progress comes as plain lines every few seconds. Messages and summaries are lines of
// their own either way.
class TerminalOutput {
public:
    explicit TerminalOutput(FILE *stream = stderr);

    bool isTerminal() const { return m_terminal; }
    // How often the progress is told, in milliseconds.
    qint64 progressInterval() const { return m_terminal ? 200 : 5000; }

    // A message of the window, its carriage returns as line breaks.
    void message(const QString &text);
    // A line of the program's own: the progress, a summary, a reason to stop.
    void line(const QString &text);
    // The progress as it stands: over the last progress line on a terminal, a line of its
    // own elsewhere.
    void progress(const QString &text);

private:
    void clearProgress();
    void write(const QString &text);

    FILE *m_stream;
    bool m_terminal = false;
    bool m_progressShown = false;
};

// The window's questions answered by the options: an existing page is replaced only when
// that was asked for, the built page is opened only when that was asked for; any other
// question (a template missing from the program folder) is answered No. Each message and
// question is written with the window's text, a question with its answer after it.
class TerminalMessages : public Messages {
public:
    struct Answers {
        bool replacePage = false;
        bool openPage = false;
    };
    TerminalMessages(TerminalOutput &out, Answers answers) : m_out(out), m_answers(answers) {}

    void beep() override {}
    void showOk(const QString &text) override;
    bool askYesNo(const QString &text) override;

    // What the run was told and what it was answered.
    int messagesShown() const { return m_messages; }
    bool pageLeftAlone() const { return m_pageLeftAlone; }
    bool otherQuestionDeclined() const { return m_otherDeclined; }

    static bool isExistingPageQuestion(const QString &text);
    static bool isViewPageQuestion(const QString &text);

private:
    TerminalOutput &m_out;
    Answers m_answers;
    int m_messages = 0;
    bool m_pageLeftAlone = false;
    bool m_otherDeclined = false;
};

// The window's progress figures, told on the terminal while the work runs and as one
// summary line when a scan or a build ends.
class TerminalProgress : public ProgressModel {
public:
    explicit TerminalProgress(TerminalOutput &out) : m_out(out) {}

    void scanStarted() override;
    void scanEnded() override;
    void buildStarted(int total) override;
    void buildWarning() override;
    void buildEnded() override;

    // Tells the progress when it is due; called as often as the commands handle events.
    void tick();

    bool buildBegan() const { return m_buildBegan; }
    int warnings() const { return m_warnings; }

private:
    void started();
    void summary();

    TerminalOutput &m_out;
    QElapsedTimer m_sinceShown;
    bool m_buildBegan = false;
    int m_warnings = 0;
};

// Ending by SIGINT or SIGTERM as the window's "F I N E" ends it: the running work stops at
// its next check and leaves a site that works. A second signal ends the program at once.
class TerminalEvents : public Events {
public:
    explicit TerminalEvents(TerminalProgress &progress);
    ~TerminalEvents() override;
    bool process() override;
    bool quitting() const override;
    void requestQuit() override { m_quit = true; }

private:
    TerminalProgress &m_progress;
    bool m_quit = false;
};

class TerminalCursor : public Cursor {
public:
    void setBusy(bool) override {}
};

// No screen: the cells per row that the window proposes on a desktop screen.
class TerminalScreen : public Screen {
public:
    double widthPixels() const override { return 1024; }
};

// The command line names its files: no picker is ever opened.
class TerminalPickers : public Pickers {
public:
    QString filePicker(const QString &, const QString &, const QString &, const QString &, int, Pick) override
    {
        return QString();
    }
    QString fileDialog(const QString &, const QString &, const QString &) override { return QString(); }
};

// The desktop's handler through xdg-open, the system's browser as the fallback.
class TerminalPageViewer : public PageViewer {
public:
    bool openWithDesktop(const QString &page) override;
    bool openWithCommand(const QString &page) override;
};

struct TerminalPlatform {
    explicit TerminalPlatform(TerminalMessages::Answers answers) : messages(out, answers) {}

    TerminalOutput out;
    TerminalMessages messages;
    TerminalProgress progress{out};
    TerminalEvents events{progress};
    TerminalCursor cursor;
    TerminalScreen screen;
    RealFileSystem fs;
    TerminalPickers pickers;
    TerminalPageViewer viewer;

    Platform platform() { return Platform{messages, cursor, events, screen, fs, pickers, viewer, progress}; }
};

}  // namespace gal
