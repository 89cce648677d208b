/*
 * Turns one picture's EXIF, IPTC and XMP fields into four plain strings, and packs those strings
 * into a small text entry and back. A read first runs the one-time exiv2 set-up, then opens the
 * file and hands the parsed image to a collector that looks up fields by key. Raw bytes are cut,
 * decoded, collapsed and shortened on the way, and for the date, caption and title the first
 * usable source wins. An absent field travels as an empty string, and an exception ends in an
 * empty result. Threads share the set-up, the XMP mutex and a running total of time.
 */
#include "generation/metadata.h"

#include "platform/native_path.h"

#include <exiv2/exiv2.hpp>

#include <QList>
#include <QRegularExpression>
#include <QStringDecoder>

#include <chrono>
#include <cmath>
#include <mutex>

namespace gal::metadata {

namespace {

// A sum over all threads, so with parallel reads it can exceed the time that passed on the clock.
std::atomic<qint64> spentReading = 0;

// The XMP toolkit is not safe across threads by itself: exiv2 takes this lock around it.
void xmpLock(void *data, bool lock)
{
    // The pointer is the one registered with the toolkit in start(); exiv2 calls with true to
    // enter and false to leave.
    auto *mutex = static_cast<std::mutex *>(data);
    if (lock)
        mutex->lock();
    else
        mutex->unlock();
}

// Must run before exiv2 parses anything; call_once makes threads that arrive together wait until
// the set-up is complete.
void start()
{
    static std::once_flag once;
    // Static because exiv2 keeps its address after this function returns.
    static std::mutex xmpMutex;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(xmpLock, &xmpMutex);
        // Without this, exiv2 does not recognise pictures in the ISO base media container, such as
        // HEIC and AVIF.
        Exiv2::enableBMFF(true);
    });
}

QString capped(QString text, int length = maxText)
{
    // Whitespace collapses before the length is measured, so padding does not use up the limit;
    // the trim after the cut removes a space left at the new end.
    text = text.simplified();
    if (text.size() > length)
        text = text.left(length).trimmed();
    return text;
}

// The value's bytes as stored, before any choice of encoding, so that the callers can decode them
// as UTF-8, Latin-1 or UCS-2.
QByteArray rawBytes(const Exiv2::Value &value)
{
    const long size = value.size();
    if (size <= 0)
        return QByteArray();
    // copy() takes no buffer length: the array must already have the value's full size.
    QByteArray bytes(size, '\0');
    value.copy(reinterpret_cast<Exiv2::byte *>(bytes.data()), Exiv2::littleEndian);
    return bytes;
}

// The text of a field without the NULs that close or pad it.
QByteArray withoutNuls(QByteArray bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return nul >= 0 ? bytes.left(nul) : bytes;
}

// Windows' XP fields: UCS-2, little-endian, closed by a NUL character.
QString ucs2Text(const QByteArray &bytes)
{
    QString text;
    // Two bytes make a character, low byte first: 41 00 gives "A". An odd byte at the end is
    // ignored.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t c = char16_t(uchar(bytes[i]) | (uchar(bytes[i + 1]) << 8));
        if (c == 0)
            break;
        text.append(QChar(c));
    }
    return text;
}

// Building a key throws when exiv2 does not know its name; that counts as not found. The pointer
// leads into the data and is valid only as long as the data is neither changed nor destroyed.
template <typename Data, typename Key> auto find(const Data &data, const char *key) -> decltype(&*data.begin())
{
    try {
        const auto it = data.findKey(Key(key));
        return it == data.end() ? nullptr : &*it;
    } catch (...) {
        return nullptr;
    }
}

const Exiv2::Exifdatum *exif(const Exiv2::ExifData &data, const char *key)
{
    return find<Exiv2::ExifData, Exiv2::ExifKey>(data, key);
}

QString exifText(const Exiv2::ExifData &data, const char *key)
{
    const Exiv2::Exifdatum *d = exif(data, key);
    return d ? capped(decodedText(withoutNuls(rawBytes(d->value())))) : QString();
}

// The x-default text of a language alternative, else its first.
QString xmpText(const Exiv2::XmpData &data, const char *key)
{
    const Exiv2::Xmpdatum *d = find<Exiv2::XmpData, Exiv2::XmpKey>(data, key);
    if (!d)
        return QString();
    // toString() on a language alternative would put the language tags into the text, so the map
    // of texts is read directly.
    if (const auto *alt = dynamic_cast<const Exiv2::LangAltValue *>(&d->value())) {
        const auto it = alt->value_.find("x-default");
        const std::string &text = it != alt->value_.end() ? it->second
            : alt->value_.empty()                         ? std::string()
                                                          : alt->value_.begin()->second;
        return capped(QString::fromStdString(text));
    }
    return capped(QString::fromStdString(d->toString()));
}

// With `utf8` the record has declared its encoding and is taken at its word; otherwise
// decodedText() judges by the bytes.
QString iptcText(const Exiv2::IptcData &data, const char *key, bool utf8)
{
    const Exiv2::Iptcdatum *d = find<Exiv2::IptcData, Exiv2::IptcKey>(data, key);
    if (!d)
        return QString();
    const QByteArray bytes = QByteArray::fromStdString(d->toString());
    return capped(utf8 ? QString::fromUtf8(bytes) : decodedText(bytes));
}

// The order of the arguments is the priority. A placeholder counts as missing, so "OLYMPUS DIGITAL
// CAMERA" in one field lets a real text in a later one through.
QString firstText(std::initializer_list<QString> texts)
{
    for (const QString &t : texts)
        if (!t.isEmpty() && !isPlaceholder(t))
            return t;
    return QString();
}

// "2024:07:03 10:28:00" (EXIF) or "2024-07-03T10:28:00+02:00" (XMP) as ISO 8601; a date
// of zeros or blanks, as cameras without a clock write it, is none.
QString isoDate(const QString &text, const QString &offset)
{
    static const QRegularExpression exifForm(
        QStringLiteral(R"(^(\d{4}):(\d{2}):(\d{2}) (\d{2}):(\d{2})(?::(\d{2}))?)"));
    static const QRegularExpression xmpForm(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2}))?(?:\.\d+)?(Z|[+-]\d{2}:\d{2})?$)"));
    static const QRegularExpression offsetForm(QStringLiteral(R"(^[+-]\d{2}:\d{2}$)"));
    QRegularExpressionMatch m = exifForm.match(text);
    QString zone;
    if (m.hasMatch()) {
        // A missing or malformed offset leaves the date without a zone instead of rejecting it.
        if (offsetForm.match(offset).hasMatch())
            zone = offset;
    } else {
        m = xmpForm.match(text);
        if (!m.hasMatch())
            return QString();
        // The XMP form carries its own zone, so `offset` plays no part here; "Z" is written as
        // "+00:00" to keep one notation.
        zone = m.captured(7) == u'Z' ? QStringLiteral("+00:00") : m.captured(7);
    }
    const int year = m.captured(1).toInt(), month = m.captured(2).toInt(), day = m.captured(3).toInt();
    const int hour = m.captured(4).toInt(), minute = m.captured(5).toInt(), second = m.captured(6).toInt();
    // Seconds that were not given read as 0, and 60 is let through for a leap second. A date of
    // zeros matches the pattern but fails here on its year.
    if (year < 1800 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return QString();
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute, second) + zone;
}

// At most one decimal, and none when it would be zero: 2.8 gives "2.8", 24.0 gives "24".
QString number(double value)
{
    const double rounded = std::round(value * 10) / 10;
    return rounded == std::floor(rounded) ? QString::number(qint64(rounded)) : QString::number(rounded, 'f', 1);
}

// 0 stands for absent, zero, negative or a zero denominator, so callers need only test for a value
// above 0.
double rational(const Exiv2::Exifdatum *d)
{
    if (!d || d->count() < 1)
        return 0;
    const Exiv2::Rational r = d->toRational(0);
    return r.second > 0 && r.first > 0 ? double(r.first) / r.second : 0;
}

QString cameraLine(const Exiv2::ExifData &data)
{
    QStringList parts;
    const QString make = capped(exifText(data, "Exif.Image.Make"), 80);
    QString model = capped(exifText(data, "Exif.Image.Model"), 80);
    // "Canon" + "Canon EOS R6", "NIKON CORPORATION" + "NIKON D750": the model alone.
    const QString brand = make.section(u' ', 0, 0);
    // The make's first word goes in front only when the model does not already start with it:
    // "SONY" and "ILCE-7M3" give "SONY ILCE-7M3".
    if (!model.isEmpty() && !brand.isEmpty() && !model.startsWith(brand, Qt::CaseInsensitive))
        model = brand + u' ' + model;
    if (model.isEmpty())
        model = make;
    if (!model.isEmpty() && !isPlaceholder(model))
        parts << model;
    const QString lens = capped(exifText(data, "Exif.Photo.LensModel"), 80);
    if (!lens.isEmpty() && !isPlaceholder(lens))
        parts << lens;
    // Below one second the time is shown as a fraction: 0.004 has the inverse 250 and gives "1/250
    // s".
    if (const double t = rational(exif(data, "Exif.Photo.ExposureTime")); t > 0)
        parts << (t >= 1 ? number(t) : QStringLiteral("1/") + QString::number(qRound(1 / t))) + QStringLiteral(" s");
    if (const double f = rational(exif(data, "Exif.Photo.FNumber")); f > 0)
        parts << QStringLiteral("f/") + number(f);
    // A count of zero would leave no value to read; the bounds drop a zero, a negative or an
    // absurdly large figure.
    if (const Exiv2::Exifdatum *iso = exif(data, "Exif.Photo.ISOSpeedRatings"); iso && iso->count() > 0)
        if (const long value = iso->toLong(0); value > 0 && value < 10'000'000)
            parts << QStringLiteral("ISO ") + QString::number(value);
    if (const double focal = rational(exif(data, "Exif.Photo.FocalLength")); focal > 0)
        parts << number(focal) + QStringLiteral(" mm");
    return parts.join(QStringLiteral(" \u00B7 "));
}

// The references below point into `image`, which must outlive the call; the result holds its own
// strings.
Metadata fromImage(Exiv2::Image &image)
{
    Metadata m;
    const Exiv2::ExifData &ex = image.exifData();
    const Exiv2::IptcData &ip = image.iptcData();
    const Exiv2::XmpData &xmp = image.xmpData();

    const auto exifDate = [&](const char *key, const char *offset) {
        const Exiv2::Exifdatum *d = exif(ex, key);
        return d ? isoDate(QString::fromLatin1(withoutNuls(rawBytes(d->value()))).trimmed(), exifText(ex, offset))
                 : QString();
    };
    // The time of taking comes before the time of digitizing, and EXIF before XMP within both.
    // isoDate() gives an empty text for an unusable date, which moves the choice on to the next
    // source.
    m.date = firstText({exifDate("Exif.Photo.DateTimeOriginal", "Exif.Photo.OffsetTimeOriginal"),
                        isoDate(xmpText(xmp, "Xmp.exif.DateTimeOriginal"), QString()),
                        exifDate("Exif.Photo.DateTimeDigitized", "Exif.Photo.OffsetTimeDigitized"),
                        isoDate(xmpText(xmp, "Xmp.xmp.CreateDate"), QString())});

    // IPTC names its character set in its envelope: ESC % G is UTF-8.
    const Exiv2::Iptcdatum *charset = find<Exiv2::IptcData, Exiv2::IptcKey>(ip, "Iptc.Envelope.CharacterSet");
    const bool iptcUtf8 = charset && charset->toString() == "\x1b%G";
    // These fields cannot go through exifText(): cutting at the first NUL byte would end "Abc"
    // after "A", whose high byte is zero.
    const auto xp = [&](const char *key) {
        const Exiv2::Exifdatum *d = exif(ex, key);
        return d ? capped(ucs2Text(rawBytes(d->value()))) : QString();
    };
    m.caption =
        firstText({xmpText(xmp, "Xmp.dc.description"), iptcText(ip, "Iptc.Application2.Caption", iptcUtf8),
                   exifText(ex, "Exif.Image.ImageDescription"), xp("Exif.Image.XPComment"), xp("Exif.Image.XPTitle")});
    // EXIF has no part in the title; its XPTitle serves above as the last resort for the caption.
    m.title = firstText({xmpText(xmp, "Xmp.dc.title"), iptcText(ip, "Iptc.Application2.ObjectName", iptcUtf8)});
    m.camera = cameraLine(ex);
    return m;
}

}  // namespace

QString decodedText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // Latin-1 gives every byte a character, so the fallback cannot fail: "caf", E9, " noir" is
    // invalid UTF-8 and becomes "café noir".
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text.simplified();
}

bool isPlaceholder(const QString &text)
{
    // What cameras and their software write where the user wrote nothing.
    static const QStringList placeholders = {
        QStringLiteral("OLYMPUS DIGITAL CAMERA"),
        QStringLiteral("SONY DSC"),
        QStringLiteral("DIGITAL CAMERA"),
        QStringLiteral("KONICA MINOLTA DIGITAL CAMERA"),
        QStringLiteral("MINOLTA DIGITAL CAMERA"),
        QStringLiteral("SAMSUNG DIGITAL CAMERA"),
        QStringLiteral("DCF"),
        QStringLiteral("Exif_JPEG_PICTURE"),
        QStringLiteral("default"),
        QStringLiteral("untitled"),
        QStringLiteral("image"),
        QStringLiteral("picture"),
        QStringLiteral("LEAD Technologies Inc. V1.01"),
        QStringLiteral("Created with GIMP"),
    };
    // The whole text must match, in any case: "IMAGE" is a placeholder, "Image of my house" is
    // not. A blank text counts as one too.
    const QString t = text.simplified();
    if (t.isEmpty())
        return true;
    for (const QString &p : placeholders)
        if (t.compare(p, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

Metadata read(const QString &path)
{
    const auto began = std::chrono::steady_clock::now();
    start();
    Metadata m;
    try {
        // A file, never a URL that exiv2 would fetch: the name is not looked at.
        Exiv2::BasicIo::AutoPtr io(new Exiv2::FileIo(nativePath(path).toStdString()));
        // The image takes over `io`, and with it the open file; both are released when the try
        // block ends.
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(io);
        if (image.get()) {
            image->readMetadata();
            m = fromImage(*image);
        }
    } catch (...) {
        // Damaged metadata: the picture has none to tell.
        m = Metadata();
    }
    // Placed after the catch so that failed reads are counted too. Relaxed order is enough, since
    // no other data depends on this total.
    spentReading.fetch_add(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - began).count(),
        std::memory_order_relaxed);
    return m;
}

qint64 readingNanoseconds() { return spentReading.load(std::memory_order_relaxed); }

// Base64 has no line breaks of its own, so whatever a field contains stays on its one line. The
// order of the fields must match deserialized(), and a change of layout needs a new header line
// there as well.
QByteArray serialized(const Metadata &m)
{
    QByteArray out = "galventorium metadata 1\n";
    for (const QString *field : {&m.date, &m.caption, &m.title, &m.camera})
        out += field->toUtf8().toBase64() + '\n';
    return out;
}

bool deserialized(const QByteArray &data, Metadata &m)
{
    const QList<QByteArray> lines = data.split('\n');
    // A header and four fields, all closed by a line end, split into six parts with the last one
    // empty; a cut or lengthened entry fails this test.
    if (lines.size() != 6 || lines[0] != "galventorium metadata 1" || !lines[5].isEmpty())
        return false;
    QString *fields[] = {&m.date, &m.caption, &m.title, &m.camera};
    for (int i = 0; i < 4; ++i) {
        // An empty line is valid and gives an empty field. On a bad line the fields before it are
        // already assigned, so `m` is meaningful only when the result is true.
        const auto decoded = QByteArray::fromBase64Encoding(lines[i + 1], QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return false;
        *fields[i] = QString::fromUtf8(*decoded);
    }
    return true;
}

}  // namespace gal::metadata
