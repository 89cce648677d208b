#pragma once

#include <QString>

namespace gal {

// The value of the number a text starts with, leading blanks skipped; 0 when the text
// does not start with a number. " 2.5x" is 2.5, "12abc" is 12, "abc" is 0.
double textValue(const QString &text);

// Everything up to and including the last "/", and everything after it.
QString folderPart(const QString &path);
QString fileNamePart(const QString &path);

// The chosen case: upper case while "Maiuscole" is selected, lower case otherwise.
QString inCase(const QString &text, bool upper);

// Trims blanks (spaces only, as the window's boxes do) from both ends.
QString trimBlanks(const QString &text);
QStringView trimBlanks(QStringView text);

}  // namespace gal
