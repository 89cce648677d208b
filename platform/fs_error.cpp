/*
 * Turns error numbers, the program's own or the system's errno values, into an FsError and its
 * message text. Every non-zero errno ends in fsError, which attaches the description, so a number
 * and its words cannot disagree; errText only formats the error it is given.
 */
#include "platform/fs_error.h"

#include <cerrno>

namespace gal {

QString errorDescription(int number)
{
    switch (number) {
    case 0: return QString();
    case err::Interrupted: return QStringLiteral("Copia interrotta");
    case err::FileNotFound: return QStringLiteral("File non trovato");
    case err::DeviceIO: return QStringLiteral("Errore di I/O sul dispositivo");
    case err::FileExists: return QStringLiteral("File gia' esistente");
    case err::DiskFull: return QStringLiteral("Disco pieno");
    case err::PastEnd: return QStringLiteral("Lettura oltre la fine del file");
    case err::PermissionDenied: return QStringLiteral("Permesso negato");
    case err::PathFileAccess: return QStringLiteral("Errore di accesso al percorso/file");
    case err::PathNotFound: return QStringLiteral("Percorso non trovato");
    default: return QStringLiteral("Errore sconosciuto");
    }
}

FsError fsError(int number) { return {number, errorDescription(number)}; }

FsError errorFromErrno(int e)
{
    int number;
    switch (e) {
    // No error gives a default FsError, whose failed() is false.
    case 0: return {};
    case ENOENT: number = err::FileNotFound; break;
    case EEXIST:
    case ENOTEMPTY: number = err::FileExists; break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: number = err::DiskFull; break;
    case EACCES:
    case EPERM: number = err::PermissionDenied; break;
    case EROFS:
    case ETXTBSY:
    case EISDIR: number = err::PathFileAccess; break;
    case ENOTDIR: number = err::PathNotFound; break;
    // An errno not named above is reported as 57, so a failure never comes out as number 0.
    default: number = err::DeviceIO; break;
    }
    return fsError(number);
}

QString errText(const FsError &error)
{
    // The sign takes the first place and the number follows without it: 75 begins " 75 - ", -5
    // begins "-5 - ".
    const QString sign = error.number < 0 ? QStringLiteral("-") : QStringLiteral(" ");
    return sign + QString::number(qAbs(error.number)) + QStringLiteral(" - ") + error.description;
}

}  // namespace gal
