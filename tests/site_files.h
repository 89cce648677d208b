#pragma once

// The files of a site and of a program folder, for the tests with and without the window.

#include "tests/test_support.h"

namespace gal::test {

// A small program folder of our own: the five templates, the thirteen images and the
// picture-page templates of positions 1 to 9, each template that names other files in
// both letter cases (upper-case references under upper-case names).
void writeProgramFolder(const QString &folder);
// The picture-page template of a position, with the references in one case.
QByteArray picturePageTemplate(int position, bool upper);
QByteArray menuTemplate(bool upper);

// The lines of a written file, split at CR LF (a file not ending in CR LF gets a last
// line "<no CRLF>" to show it).
QByteArrayList fileLines(const QString &path);
// The target of the first href (or src) in a line, percent-decoded; empty without one.
QString linkIn(const QByteArray &line);

}  // namespace gal::test
