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

// The name a listed file is renamed to in the chosen case, where that changes nothing but
// letter case: every character becomes one character that the other case turns back into
// it. Otherwise the name as it is: "Gro\u00dfglockner.jpg" would become GROSSGLOCKNER.JPG
// and then grossglockner.jpg, its spelling lost, and "\u0130stanbul.jpg" would gain a
// combining dot.
QString caseRenamed(const QString &name, bool upper);

// Trims blanks (spaces only, as the window's boxes do) from both ends.
QString trimBlanks(const QString &text);
QStringView trimBlanks(QStringView text);

}  // namespace gal
