/*
 * Writes a run's messages, answers and progress to one stream and turns ending signals into a
 * request to stop. Text lines and progress share TerminalOutput, which wipes a progress line still
 * on show before it writes a line of text. Each call of process() tells the progress if it is due,
 * then returns false once a quit was requested or a signal came. Questions are recognised by their
 * wording and answered from options fixed beforehand.
 */
#include "platform/terminal/terminal_platform.h"

#include "platform/native_path.h"

#include <QFileInfo>
#include <QProcess>

#include <atomic>
#include <csignal>
#include <sys/ioctl.h>
#include <unistd.h>

namespace gal {

namespace {

const QString &ownPrefix()
{
    static const QString prefix = QStringLiteral("galventorium: ");
    return prefix;
}

// Set by the signal handler: the only thing a handler may safely do here.
std::atomic<bool> g_signalled{false};
// A handler that waited for a lock could wait on the very thread it interrupted, so compiling
// fails where the flag would need one.
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr int endingSignals[] = {SIGINT, SIGTERM};
struct sigaction g_previous[std::size(endingSignals)];

void onEndingSignal(int) { g_signalled.store(true, std::memory_order_relaxed); }

// A stream that has no window size, or reports zero columns, counts as 80 wide.
int terminalColumns(FILE *stream)
{
    struct winsize size {};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

}  // namespace

TerminalOutput::TerminalOutput(FILE *stream) : m_stream(stream), m_terminal(::isatty(::fileno(stream)) == 1) {}

void TerminalOutput::write(const QString &text)
{
    // Paths go back to the very bytes they came from.
    const QByteArray bytes = nativePath(text);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_stream);
    // Flushed at once: a progress line has no line break that would push it out of a line buffer.
    std::fflush(m_stream);
}

// Goes back to the first column and erases to the end of the line. The flag is set only on a
// terminal, so these control codes stay out of files and pipes.
void TerminalOutput::clearProgress()
{
    if (!m_progressShown)
        return;
    m_progressShown = false;
    write(QStringLiteral("\r\x1b[K"));
}

void TerminalOutput::message(const QString &text)
{
    clearProgress();
    QString shown = text;
    // Pairs go first, or "\r\n" would end up as two line breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    write(shown + u'\n');
}

void TerminalOutput::line(const QString &text)
{
    clearProgress();
    write(ownPrefix() + text + u'\n');
}

void TerminalOutput::progress(const QString &text)
{
    if (!m_terminal) {
        line(text);
        return;
    }
    // One line that never wraps, so that the next one writes over all of it.
    QString shown = ownPrefix() + text;
    // The last column stays free: on 80 columns the text is cut to 79 UTF-16 units, the prefix
    // included.
    const int columns = terminalColumns(m_stream) - 1;
    if (shown.size() > columns)
        shown = shown.left(qMax(columns, 0));
    write(u'\r' + shown + QStringLiteral("\x1b[K"));
    m_progressShown = true;
}

void TerminalMessages::showOk(const QString &text)
{
    ++m_messages;
    m_out.message(text);
}

bool TerminalMessages::isExistingPageQuestion(const QString &text)
{
    return text.startsWith(QStringLiteral("Elenco  "))
        && text.endsWith(QStringLiteral("  gia' esistente, continuo (S/N)"));
}

bool TerminalMessages::isViewPageQuestion(const QString &text)
{
    return text.startsWith(QStringLiteral("Visualizzo la pagina creata "));
}

bool TerminalMessages::askYesNo(const QString &text)
{
    bool yes = false;
    if (isExistingPageQuestion(text)) {
        yes = m_answers.replacePage;
        // Once a page was left alone this stays true, whatever a later question is answered.
        m_pageLeftAlone = m_pageLeftAlone || !yes;
    } else if (isViewPageQuestion(text)) {
        yes = m_answers.openPage;
    } else {
        m_otherDeclined = true;
    }
    // The answer follows the question as if typed after it.
    m_out.message(text + (text.endsWith(u' ') ? QString() : QStringLiteral(" ")) + (yes ? u'S' : u'N'));
    return yes;
}

// The clock starts afresh with each scan or build, so the first progress comes a full interval
// later and shorter work shows just its summary.
void TerminalProgress::started() { m_sinceShown.start(); }

void TerminalProgress::scanStarted()
{
    ProgressModel::scanStarted();
    started();
}

void TerminalProgress::scanEnded()
{
    // The model is brought up to date first, because summary() reads its view.
    ProgressModel::scanEnded();
    summary();
}

void TerminalProgress::buildStarted(int total)
{
    ProgressModel::buildStarted(total);
    m_buildBegan = true;
    started();
}

void TerminalProgress::buildWarning()
{
    ProgressModel::buildWarning();
    ++m_warnings;
}

void TerminalProgress::buildEnded()
{
    ProgressModel::buildEnded();
    summary();
}

void TerminalProgress::summary()
{
    const View v = view();
    m_out.line(v.line1);
    // The user's files kept aside, once.
    if (!v.line2.isEmpty())
        m_out.line(v.line2);
}

void TerminalProgress::tick()
{
    const Phase now = phase();
    if (now != Phase::Scan && now != Phase::Build && now != Phase::Resources)
        return;
    // elapsed() means nothing on a timer that was never started, so isValid() is asked first.
    if (!m_sinceShown.isValid() || m_sinceShown.elapsed() < m_out.progressInterval())
        return;
    m_sinceShown.restart();
    const View v = view();
    QString text = v.line1;
    if (!v.line2.isEmpty())
        text += QStringLiteral(" - ") + v.line2;
    m_out.progress(text);
}

TerminalEvents::TerminalEvents(TerminalProgress &progress) : m_progress(progress)
{
    // Cleared before the handlers go in: done afterwards, it could wipe out a signal that had just
    // arrived.
    g_signalled.store(false);
    for (size_t i = 0; i < std::size(endingSignals); ++i) {
        struct sigaction action {};
        action.sa_handler = onEndingSignal;
        sigemptyset(&action.sa_mask);
        // A second signal finds the default again and ends the program at once.
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        ::sigaction(endingSignals[i], &action, &g_previous[i]);
        // A signal ignored by whoever started the program (SIGINT for a job that a shell
        // runs in the background) stays ignored.
        if (g_previous[i].sa_handler == SIG_IGN)
            ::sigaction(endingSignals[i], &g_previous[i], nullptr);
    }
}

// Puts back the handling that the constructor found. g_previous is shared by the whole program, so
// only one of these objects may live at a time.
TerminalEvents::~TerminalEvents()
{
    for (size_t i = 0; i < std::size(endingSignals); ++i)
        ::sigaction(endingSignals[i], &g_previous[i], nullptr);
}

bool TerminalEvents::process()
{
    m_progress.tick();
    return !quitting();
}

bool TerminalEvents::quitting() const { return m_quit || g_signalled.load(std::memory_order_relaxed); }

bool TerminalPageViewer::openWithDesktop(const QString &page)
{
    // True means that xdg-open was started, not that the page was shown. The absolute path holds
    // whatever folder that program works in.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {QFileInfo(page).absoluteFilePath()});
}

bool TerminalPageViewer::openWithCommand(const QString &page)
{
    return QProcess::startDetached(QStringLiteral("sensible-browser"), {QFileInfo(page).absoluteFilePath()});
}

}  // namespace gal
