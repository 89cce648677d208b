#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

// What a picture tells its visitors about itself, read with exiv2: when it was taken, its
// caption and title, and a line of camera data. Nothing else is kept: positions, serial
// numbers and owners' names never leave the file.
namespace gal::metadata {

struct Metadata {
    QString date;  // ISO 8601, "2024-07-03T10:28:00", with "+02:00" where the offset is known
    QString caption;  // XMP dc:description, IPTC Caption-Abstract, EXIF ImageDescription, XPComment, XPTitle
    QString title;  // XMP dc:title, IPTC Object Name
    QString camera;  // "Canon EOS R6 · RF24-105mm F4 L · 1/250 s · f/8 · ISO 100 · 24 mm"
    bool isEmpty() const { return date.isEmpty() && caption.isEmpty() && title.isEmpty() && camera.isEmpty(); }
    friend bool operator==(const Metadata &, const Metadata &) = default;
};

// The longest text kept of a caption or a title, in characters.
inline constexpr int maxText = 2000;

// Reads the file's metadata; a file without any, or one exiv2 cannot read (damaged,
// truncated, no picture), gives an empty one. Safe from any thread.
Metadata read(const QString &path);

// A text of a field decoded: UTF-8 where the bytes are valid UTF-8, else Latin-1; the
// makers' placeholders and blank texts give an empty one.
QString decodedText(const QByteArray &bytes);
bool isPlaceholder(const QString &text);

// The entry of a picture's metadata in the cache of images, beside its web images.
QByteArray serialized(const Metadata &m);
bool deserialized(const QByteArray &data, Metadata &m);

// The time spent reading metadata in this process, for the benchmarks.
qint64 readingNanoseconds();

}  // namespace gal::metadata
