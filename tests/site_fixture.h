#pragma once

#include "window_fixture.h"

#include <QByteArrayList>
#include <QTemporaryDir>

QT_BEGIN_NAMESPACE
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

// A small program folder of our own: the five templates, the thirteen images and the
// picture-page templates of positions 1 to 9, each template that names other files in
// both letter cases (upper-case references under upper-case names).
void writeProgramFolder(const QString &folder);
// The picture-page template of a position, with the references in one case.
QByteArray picturePageTemplate(int position, bool upper);
QByteArray menuTemplate(bool upper);

// The real window over a program folder and a work folder of its own, both temporary.
struct SiteFixture {
    SiteFixture();

    QTemporaryDir programDir;
    QTemporaryDir work;
    WindowFixture f;

    QString program() const { return programDir.path(); }
    QString root() const { return work.path(); }

    // Writes a file below the work folder and appends it to the list.
    QString addFile(const QString &relative, const QByteArray &content = QByteArray());
    void addEntry(const QString &entry) { f.window->controls().listAppend(entry); }
    void setBox(TextBox box, const QString &text) { f.window->controls().setText(box, text); }
    void upperCase() { f.click("Option1"); }

    // Runs the build into a page path; the count box gets the list's size unless set.
    void build(const QString &pagePath);
};

// The lines of a written file, split at CR LF (a file not ending in CR LF gets a last
// line "<no CRLF>" to show it).
QByteArrayList fileLines(const QString &path);
// The target of the first href (or src) in a line, percent-decoded; empty without one.
QString linkIn(const QByteArray &line);

}  // namespace gal::test
