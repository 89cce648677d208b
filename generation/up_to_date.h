#pragma once

#include "platform/file_system.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace gal {

class ListedFiles;

// A rebuild writes only what changed: a file of the site whose right content is in place
// already is left alone, its inode and its times kept, so that a mirror synchronised by
// size and time sends only what changed. The site is byte for byte the one a full build
// makes. A file is left alone only where a write would have replaced it without a word:
// a regular file itself (not a symbolic link), of one name only (not a hard link shared
// with a backup), that this user may replace, and not a file of the list.
namespace uptodate {

// A copy of source at destination is up to date when the destination has the source's
// size and modification time (the quick check of mirror tools; every copy takes its
// source's time) and is not the source itself.
bool copyCurrent(FileSystem &fs, const ListedFiles &listed, const QString &source, const QString &destination);

// A file that the build writes whole is up to date when it holds exactly these bytes.
bool holds(FileSystem &fs, const ListedFiles &listed, const QString &path, const QByteArray &bytes);

// A file of the site written whole from these bytes, unless it holds them already: a new
// file (FileSystem::create), a file of the user's at the name kept aside first
// (ListedFiles::giveWayTo), and what was written recorded. The failure of the file's own
// write; none for a file left as it was.
FsError writeUnlessHeld(FileSystem &fs, const ListedFiles &listed, const QString &path, const QByteArray &bytes);

// FileSystem::replace for a file written line by line (the page), which leaves the file
// there as it is while the lines come out its very bytes: the replacing file is made only
// at the first difference (or at a close that comes short of the old end), and that
// writer's failures are then its own.
std::unique_ptr<LineWriter> keepingSame(FileSystem &fs, const ListedFiles &listed, const QString &path, FsError *error);

}  // namespace uptodate
}  // namespace gal
