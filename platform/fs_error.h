#pragma once

#include <QString>

namespace gal {

// A failed file operation as the window reports it: a VB-style number and a short
// Italian description ("ERR= 53 - File non trovato").
struct FsError {
    int number = 0;
    QString description;

    bool failed() const { return number != 0; }
    explicit operator bool() const { return failed(); }
};

// VB-style numbers used in the messages.
namespace err {
constexpr int Interrupted = 18;  // a copy stopped because the program is ending
constexpr int FileNotFound = 53;
constexpr int DeviceIO = 57;
constexpr int FileExists = 58;
constexpr int DiskFull = 61;
constexpr int PastEnd = 62;  // read past the end of a file: a template without a line
constexpr int PermissionDenied = 70;
constexpr int PathFileAccess = 75;
constexpr int PathNotFound = 76;
}  // namespace err

// Italian description of a VB-style number.
QString errorDescription(int number);

// The failure of a VB-style number, with its description.
FsError fsError(int number);

// Maps an errno value to the VB-style number and its description.
FsError errorFromErrno(int errnoValue);

// " 75 - Errore di accesso al percorso/file": the number with its leading blank
// (or minus sign), " - " and the description, as every failure message writes it.
QString errText(const FsError &error);

}  // namespace gal
