#pragma once

// What every test uses, with or without the window: Qt's texts in the messages of failed
// checks, and files written and read in temporary folders.

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

QT_BEGIN_NAMESPACE
inline std::ostream &operator<<(std::ostream &os, const QString &s) { return os << s.toStdString(); }
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << "{";
    for (const QString &s : l)
        *os << "\n  \"" << s.toStdString() << "\"";
    *os << " }";
}
inline void PrintTo(const QByteArray &b, std::ostream *os) { *os << '"' << b.toStdString() << '"'; }
inline void PrintTo(const QList<QByteArray> &l, std::ostream *os)
{
    *os << "{";
    for (const QByteArray &b : l)
        *os << "\n  \"" << b.toStdString() << "\"";
    *os << " }";
}
QT_END_NAMESPACE

namespace gal::test {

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
