/*
 * Writes chosen metadata into a picture through exiv2, and makes the bytes that XP fields hold.
 * The beginning of a key decides which of the three families it goes to. The file is saved once,
 * after the last tag, so a tag that throws leaves it unwritten.
 */
#include "tests/tagged_pictures.h"

#include <exiv2/exiv2.hpp>

#include <QFile>

#include <cstdio>

namespace gal::test {

QByteArray ucs2(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    return out + QByteArray(2, '\0');
}

bool writeTags(const QString &path, const Tags &tags)
{
    try {
        Exiv2::XmpParser::initialize();
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        image->readMetadata();
        for (const auto &[named, value] : tags) {
            std::string key = named;
            // More than six characters, so that something is left of the key.
            const bool bytes = key.size() > 6 && key.compare(key.size() - 6, 6, "#bytes") == 0;
            if (bytes)
                key.resize(key.size() - 6);
            const std::string text = value.toStdString();
            if (key.rfind("Exif.", 0) == 0 && bytes) {
                const Exiv2::ExifKey exifKey(key);
                // Both types take the bytes unparsed; a text tag stays a text tag.
                Exiv2::Value::AutoPtr v = Exiv2::Value::create(
                    exifKey.defaultTypeId() == Exiv2::asciiString ? Exiv2::asciiString : Exiv2::unsignedByte);
                v->read(reinterpret_cast<const Exiv2::byte *>(value.constData()), long(value.size()),
                        Exiv2::littleEndian);
                image->exifData().add(exifKey, v.get());
            } else if (key.rfind("Exif.", 0) == 0) {
                image->exifData()[key] = text;
            } else if (key.rfind("Iptc.", 0) == 0) {
                // The index operator replaces a value already there, while add above appends.
                image->iptcData()[key] = text;
            } else {
                image->xmpData()[key] = text;
            }
        }
        image->writeMetadata();
        return true;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "exiv2: %s\n", e.what());
        return false;
    }
}

}  // namespace gal::test
