#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace gal::test {

// Pictures written at run time, with libvips (BMP with Qt): a colour gradient with some
// noise, so that a JPEG of it is no trivial file.
struct Picture {
    int width = 64;
    int height = 48;
    int orientation = 1;  // EXIF orientation of a JPEG
    bool alpha = false;  // the left half transparent
    bool cmyk = false;  // a JPEG in CMYK, without a profile
    bool sixteenBits = false;
    bool progressive = false;  // a JPEG stored progressively
};
// The format follows the file's extension: jpg, png, tif, webp, heic, gif, bmp. False
// (with libvips' reason on stderr) when it cannot be written.
bool writePicture(const QString &path, const Picture &picture = {});

// A picture with the detail of a photograph, made of noise at several scales, soft light
// from above and shapes with sharp edges: a 4000 x 3000 JPEG of it is about 2.8 MB, as a
// camera's is. The seed makes each one different.
bool writePhoto(const QString &path, int width, int height, int seed);

// A PNG whose header claims width x height pixels, followed by the compressed data of a
// few empty rows: a few hundred bytes that would decode to gigabytes.
QByteArray pngBomb(int width, int height);

// A Windows metafile of a filled rectangle, an inch square at 96 units an inch.
QByteArray metafile();

// What libvips reads of a JPEG made by the program.
struct Decoded {
    bool ok = false;
    int width = 0;
    int height = 0;
    int bands = 0;
    bool srgbOrGrey = false;
    bool hasMetadata = false;  // EXIF, XMP, IPTC or an ICC profile
    int orientation = 1;
    double pixel[4] = {};  // the pixel asked for by decode()
};
Decoded decodeJpeg(const QByteArray &jpeg, int x = 0, int y = 0);
// The mean of each band (up to four) over a rectangle of a picture in memory.
QList<double> meanOf(const QByteArray &picture, int x, int y, int width, int height);

}  // namespace gal::test
