// The platform on a terminal: what standard error receives on a terminal and elsewhere,
// and how the window's questions are answered from the options.
#include "platform/terminal/terminal_platform.h"
#include "tests/test_support.h"

#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace gal::test {
namespace {

// A pseudo-terminal of the given width, raw so that the bytes arrive as written.
struct Pty {
    // The master must be granted and unlocked before its slave can be opened. O_NOCTTY keeps
    // either end from becoming the test process's controlling terminal.
    explicit Pty(unsigned short columns)
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master, 0);
        EXPECT_EQ(::grantpt(master), 0);
        EXPECT_EQ(::unlockpt(master), 0);
        const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        EXPECT_GE(slave, 0);
        // Without raw mode the terminal would turn each \n into \r\n, and the byte comparison
        // would fail.
        termios mode{};
        ::tcgetattr(slave, &mode);
        ::cfmakeraw(&mode);
        ::tcsetattr(slave, TCSANOW, &mode);
        winsize size{};
        size.ws_col = columns;
        size.ws_row = 24;
        ::ioctl(slave, TIOCSWINSZ, &size);
        // The stream takes over the slave descriptor, so the destructor's fclose closes it and
        // only the master is closed by number.
        stream = ::fdopen(slave, "w");
    }
    ~Pty()
    {
        std::fclose(stream);
        ::close(master);
    }
    // Takes what has arrived so far. The slave is still open here, so a blocking read would wait
    // forever once the data ran out; non-blocking, it returns -1 and ends the loop. Text still in
    // the stream's own buffer is not seen.
    QByteArray read() const
    {
        QByteArray all;
        char buffer[4096];
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            all.append(buffer, n);
        return all;
    }
    int master = -1;
    FILE *stream = nullptr;
};

// The order matters: one progress line follows another, a message interrupts a progress line, and
// a closing line follows progress, so each transition shows in the bytes. The \r\r in the message
// must come out as two line feeds.
void writeSome(TerminalOutput &out)
{
    out.progress("3 di 9 - dir_0001");
    out.progress("4 di 9 - dir_0001, 0:03, restano 0:05");
    out.message("Errore nella copia\r\rERR= 61");
    out.progress("5 di 9");
    out.line("9 files in 1 cartella, 1 avviso, 0:09");
}

TEST(TerminalOutput, ProgressIsOneLineOnATerminalAndPlainLinesElsewhere)
{
    // With 30 columns, 29 are filled: 14 by the "galventorium: " prefix and 15 by "3 di 9 -
    // dir_00", so the folder name loses its last two characters.
    Pty pty(30);
    {
        TerminalOutput out(pty.stream);
        EXPECT_TRUE(out.isTerminal());
        writeSome(out);
    }
    // Written over in place, cut to the width, cleared before a line of its own.
    EXPECT_EQ(pty.read(),
              QByteArray("\rgalventorium: 3 di 9 - dir_00\x1b[K"
                         "\rgalventorium: 4 di 9 - dir_00\x1b[K"
                         "\r\x1b[KErrore nella copia\n\nERR= 61\n"
                         "\rgalventorium: 5 di 9\x1b[K"
                         "\r\x1b[Kgalventorium: 9 files in 1 cartella, 1 avviso, 0:09\n"));

    QTemporaryFile log;
    ASSERT_TRUE(log.open());
    // The stream gets a duplicate descriptor, so closing it leaves the temporary file's own handle
    // open.
    FILE *stream = ::fdopen(::dup(log.handle()), "w");
    {
        TerminalOutput out(stream);
        EXPECT_FALSE(out.isTerminal());
        writeSome(out);
    }
    // Closing flushes the stream, which must happen before the file is read back by name.
    std::fclose(stream);
    EXPECT_EQ(readFile(log.fileName()),
              QByteArray("galventorium: 3 di 9 - dir_0001\n"
                         "galventorium: 4 di 9 - dir_0001, 0:03, restano 0:05\n"
                         "Errore nella copia\n\nERR= 61\n"
                         "galventorium: 5 di 9\n"
                         "galventorium: 9 files in 1 cartella, 1 avviso, 0:09\n"));
}

TEST(TerminalMessages, AnswerTheWindowsQuestionsFromTheOptions)
{
    const QString existing = "Elenco  /sito/index.htm  gia' esistente, continuo (S/N)";
    const QString view = "Visualizzo la pagina creata /sito/index.htm (S/N) ";
    const QString missing = "Manca il file intestaz.htm, continuo ?\r\r/prog/intestaz.htm";
    const struct {
        QString question;
        // The first four rows set the two options to opposite values, so an answer taken from the
        // wrong one fails. The last row sets both, and its question is still declined.
        bool replacePage, openPage;
        // Declining to replace the existing page sets leftAlone, and declining an unrelated
        // question sets otherDeclined. Declining to view the page sets neither.
        bool answer, leftAlone, otherDeclined;
        const char *written;
    } cases[] = {
        {existing, false, true, false, true, false, "Elenco  /sito/index.htm  gia' esistente, continuo (S/N) N\n"},
        {existing, true, false, true, false, false, "Elenco  /sito/index.htm  gia' esistente, continuo (S/N) S\n"},
        {view, true, false, false, false, false, "Visualizzo la pagina creata /sito/index.htm (S/N) N\n"},
        {view, false, true, true, false, false, "Visualizzo la pagina creata /sito/index.htm (S/N) S\n"},
        {missing, true, true, false, false, true, "Manca il file intestaz.htm, continuo ?\n\n/prog/intestaz.htm N\n"},
    };
    for (const auto &c : cases) {
        QTemporaryFile log;
        ASSERT_TRUE(log.open());
        FILE *stream = ::fdopen(::dup(log.handle()), "w");
        {
            TerminalOutput out(stream);
            TerminalMessages messages(out, {c.replacePage, c.openPage});
            EXPECT_EQ(messages.askYesNo(c.question), c.answer) << c.question;
            EXPECT_EQ(messages.pageLeftAlone(), c.leftAlone) << c.question;
            EXPECT_EQ(messages.otherQuestionDeclined(), c.otherDeclined) << c.question;
            // A question is written to the stream with its answer but does not count as a message
            // shown.
            EXPECT_EQ(messages.messagesShown(), 0);
        }
        std::fclose(stream);
        EXPECT_EQ(readFile(log.fileName()), QByteArray(c.written));
    }
}

}  // namespace
}  // namespace gal::test
