#pragma once

#include "fakes/fakes.h"
#include "frmalbum.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

QT_BEGIN_NAMESPACE
// Texts in the messages of failed checks.
inline std::ostream &operator<<(std::ostream &os, const QString &s) { return os << s.toStdString(); }
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << "{";
    for (const QString &s : l)
        *os << "\n  \"" << s.toStdString() << "\"";
    *os << " }";
}
QT_END_NAMESPACE

namespace gal::test {

// The real window on fake dialogs, message boxes and screen, over the real file system
// with injectable faults. The program folder and the home folder are temporary folders
// unless a test points them elsewhere.
struct WindowFixture {
    explicit WindowFixture(double screenWidth = 1024, const QString &programDir = QString());

    FakePlatform fakes;
    Platform platform;
    SharedState state;
    QTemporaryDir home;
    std::unique_ptr<frmALBUM> window;

    template <typename T = QWidget>
    T *control(const QString &name) const
    {
        T *w = window->findChild<T *>(name);
        EXPECT_NE(w, nullptr) << "no control " << name.toStdString();
        return w;
    }
    // Clicks a control with the mouse, as the user would.
    void click(const QString &name);
    void type(const QString &boxName, const QString &text);
    // A plain or Ctrl click on a row of the file list, as the user makes it.
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {});
    QString text(const QString &boxName) const;
    QStringList list() const { return window->controls().listEntries(); }
};

// The box or dialog that is open, if any.
QDialog *shownDialog();

// Writes a file (and the folders above it) below a root.
void writeFile(const QString &path, const QByteArray &content = QByteArray());
QByteArray readFile(const QString &path);
// The same on a path given as its bytes, for names that are not UTF-8.
void writeNative(const QByteArray &path, const QByteArray &content = QByteArray());
QByteArray readNative(const QByteArray &path);

// A temporary folder that also goes when it holds names that are not UTF-8, which Qt's
// own removal cannot name.
struct TempTree {
    QTemporaryDir dir;
    QString root = dir.path();
    ~TempTree();
};

}  // namespace gal::test
