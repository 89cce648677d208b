#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace gal::test {

// Metadata written into a picture by exiv2 itself, as a photo manager writes it: each key
// as exiv2 names it ("Exif.Image.ImageDescription", "Iptc.Application2.Caption",
// "Xmp.dc.description") with its value as exiv2 reads it from text ("1/250" for a
// rational, `lang="x-default" ...` or plain text for a language alternative). A key that
// ends in "#bytes" takes its value's bytes as they are (an XP field's UCS-2, a Latin-1
// ImageDescription). False, with exiv2's reason on stderr, when it cannot be written.
using Tags = std::vector<std::pair<std::string, QByteArray>>;
bool writeTags(const QString &path, const Tags &tags);

// UCS-2 little-endian with its closing NUL, as Windows writes XPComment and XPTitle.
QByteArray ucs2(const QString &text);

}  // namespace gal::test
