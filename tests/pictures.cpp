// Before any Qt header: glib names members "signals", which Qt defines as a keyword.
#include <vips/vips.h>

#include "tests/pictures.h"

#include "generation/web_images.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtEndian>

#include <cstdio>

namespace gal::test {

namespace {

// Holds one reference to an image and releases it on destruction, so the functions below can
// return at any failure without cleaning up by hand.
struct Ref {
    VipsImage *image = nullptr;
    ~Ref()
    {
        if (image)
            g_object_unref(image);
    }
    // Takes over the caller's reference without adding one; passing null just empties the holder.
    void take(VipsImage *next)
    {
        if (image)
            g_object_unref(image);
        image = next;
    }
};

// Applies one operation to r.image, replacing it; false (with the reason on stderr) on
// an error, and every later step then does nothing.
template <typename Op> bool step(Ref &r, Op op)
{
    // An empty holder fails without calling op or printing, so a chain can be started on an image
    // that could not be made.
    if (!r.image)
        return false;
    VipsImage *out = nullptr;
    if (op(r.image, &out) != 0) {
        std::fprintf(stderr, "libvips: %s\n", vips_error_buffer());
        vips_error_clear();
        r.take(nullptr);
        return false;
    }
    // The new image keeps its own references to its inputs, so the old one can be released here
    // although its pixels may not be computed yet.
    r.take(out);
    return true;
}

bool save(VipsImage *image, const QString &path, int quality, bool progressive = false)
{
    const QByteArray name = QFile::encodeName(path);
    // JPEG is saved by name so that quality and progressive take effect. For the other formats
    // libvips picks the saver from the suffix, and both arguments are ignored.
    const int status = name.toLower().endsWith(".jpg") || name.toLower().endsWith(".jpeg")
        ? vips_jpegsave(image, name.constData(), "Q", quality, "interlace", gboolean(progressive), nullptr)
        : vips_image_write_to_file(image, name.constData(), nullptr);
    if (status != 0) {
        std::fprintf(stderr, "libvips: %s\n", vips_error_buffer());
        vips_error_clear();
        return false;
    }
    return true;
}

// Noise of the given strength whose grain is `scale` pixels across.
bool noise(Ref &r, int width, int height, int scale, double sigma, int seed)
{
    // Writes straight into r.image, so r must come in empty. The two extra cells make the enlarged
    // noise cover the picture despite the integer division: width 4000 at scale 300 gives 13 + 2 =
    // 15 cells, enlarged to 4500 pixels, and the crop below cuts that to 4000.
    if (vips_gaussnoise(&r.image, width / scale + 2, height / scale + 2, "sigma", sigma, "mean", 0.0, "seed", seed,
                        nullptr)
        != 0)
        return false;
    if (scale > 1 && !step(r, [&](VipsImage *in, VipsImage **out) {
            return vips_resize(in, out, double(scale), "kernel", VIPS_KERNEL_CUBIC, nullptr);
        }))
        return false;
    return step(r, [&](VipsImage *in, VipsImage **out) { return vips_crop(in, out, 0, 0, width, height, nullptr); });
}

// Replaces sum by the total; term keeps its image and must not be empty.
bool addTo(Ref &sum, Ref &term)
{
    return step(sum, [&](VipsImage *in, VipsImage **out) { return vips_add(in, term.image, out, nullptr); });
}

quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    // Bit by bit, lowest bit first: the mask in the inner loop is all ones when the low bit is set
    // and zero otherwise, so the polynomial is applied without a branch. The four letters IEND
    // alone give 0xAE426082.
    for (const char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The length counts the data only, while the checksum covers the type as well. The type must have
// four characters; without data the chunk is 12 bytes long.
QByteArray chunk(const char *type, const QByteArray &data)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(body), crc.data());
    return out + body + crc;
}

}  // namespace

bool writePicture(const QString &path, const Picture &p)
{
    // Any earlier file goes first, so a failed write cannot leave an old picture that a test would
    // take for the new one.
    QFile::remove(path);
    QDir().mkpath(QFileInfo(path).path());
    // Blue is a constant 128 here, without noise, and only the path and the size count: the other
    // options of the picture have no effect on a BMP.
    if (path.endsWith(".bmp")) {
        QImage image(p.width, p.height, QImage::Format_RGB32);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                image.setPixel(x, y, qRgb(255 * x / p.width, 255 * y / p.height, 128));
        return image.save(path, "BMP");
    }
    webimages::start();
    // Red across, green down, blue from noise.
    Ref r, blue;
    if (vips_xyz(&r.image, p.width, p.height, nullptr) != 0
        || vips_gaussnoise(&blue.image, p.width, p.height, "sigma", 40.0, "mean", 128.0, nullptr) != 0)
        return false;
    // vips_xyz gives each pixel its own x and y as two bands; these factors stretch them to the
    // byte range. At width 64 the last column, x = 63, becomes about 251.
    const double scale[] = {255.0 / p.width, 255.0 / p.height};
    const double zero[] = {0, 0};
    // The noise joins as third band while the values are still floating point; the cast then clips
    // what falls outside 0 to 255. The copy only relabels the three bands as sRGB, without
    // changing a pixel.
    bool ok = step(r, [&](VipsImage *in, VipsImage **out) { return vips_linear(in, out, scale, zero, 2, nullptr); })
        && step(r, [&](VipsImage *in, VipsImage **out) { return vips_bandjoin2(in, blue.image, out, nullptr); })
        && step(r, [](VipsImage *in, VipsImage **out) { return vips_cast(in, out, VIPS_FORMAT_UCHAR, nullptr); })
        && step(r, [](VipsImage *in, VipsImage **out) {
                  return vips_copy(in, out, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
              });
    if (ok && p.alpha) {
        // The comparison yields 0 or 255, which serves directly as alpha: at width 64, columns 0
        // to 31 become 0 and columns 32 to 63 become 255.
        Ref x;
        ok = vips_xyz(&x.image, p.width, p.height, nullptr) == 0
            && step(x, [](VipsImage *in, VipsImage **out) { return vips_extract_band(in, out, 0, nullptr); })
            && step(x,
                    [&](VipsImage *in, VipsImage **out) { return vips_moreeq_const1(in, out, p.width / 2.0, nullptr); })
            && step(r, [&](VipsImage *in, VipsImage **out) { return vips_bandjoin2(in, x.image, out, nullptr); });
    }
    // 257 maps the byte range exactly onto 16 bits, as 255 * 257 = 65535. This has to follow the
    // alpha step, so that the 255 of an opaque pixel is scaled to full opacity too.
    if (ok && p.sixteenBits)
        ok = step(r, [](VipsImage *in, VipsImage **out) { return vips_linear1(in, out, 257.0, 0.0, nullptr); })
            && step(r, [](VipsImage *in, VipsImage **out) { return vips_cast(in, out, VIPS_FORMAT_USHORT, nullptr); })
            && step(r, [](VipsImage *in, VipsImage **out) {
                   return vips_copy(in, out, "interpretation", VIPS_INTERPRETATION_RGB16, nullptr);
               });
    // The export converts the pixels and attaches the profile it used. Metadata may only be
    // changed on an image of our own, hence the copy before the profile is removed.
    if (ok && p.cmyk) {
        ok = step(r,
                  [](VipsImage *in, VipsImage **out) {
                      return vips_icc_export(in, out, "output_profile", "cmyk", nullptr);
                  })
            && step(r, [](VipsImage *in, VipsImage **out) { return vips_copy(in, out, nullptr); });
        if (ok)
            vips_image_remove(r.image, VIPS_META_ICC_NAME);
    }
    // Orientation 1 is the normal position and is left unwritten. As above, the tag is set on a
    // private copy.
    if (ok && p.orientation != 1) {
        ok = step(r, [](VipsImage *in, VipsImage **out) { return vips_copy(in, out, nullptr); });
        if (ok)
            vips_image_set_int(r.image, VIPS_META_ORIENTATION, p.orientation);
    }
    return ok && save(r.image, path, 75, p.progressive);
}

bool writePhoto(const QString &path, int width, int height, int seed)
{
    QFile::remove(path);
    QDir().mkpath(QFileInfo(path).path());
    webimages::start();
    // Light: brighter at the top, with soft blotches and a fine grain.
    Ref light;
    if (vips_xyz(&light.image, width, height, nullptr) != 0)
        return false;
    // Band 1 is the row number, so the light falls evenly from 150 in the top row to about 90 at
    // the bottom.
    bool ok = step(light, [](VipsImage *in, VipsImage **out) { return vips_extract_band(in, out, 1, nullptr); })
        && step(light,
                [&](VipsImage *in, VipsImage **out) { return vips_linear1(in, out, -60.0 / height, 150.0, nullptr); });
    const struct {
        int scale;
        double sigma;
    } grains[] = {{300, 45}, {40, 22}, {4, 9}, {1, 3}};
    // From blotches 300 pixels across down to grain of a single pixel, the coarser layers being
    // the stronger. Each layer gets a seed of its own; with equal seeds the layers would repeat
    // the same random values at different sizes.
    for (int i = 0; ok && i < 4; ++i) {
        Ref layer;
        ok = noise(layer, width, height, grains[i].scale, grains[i].sigma, seed * 7 + i + 1) && addTo(light, layer);
    }
    // Shapes with sharp edges.
    Ref shapes;
    // Cutting smooth noise at 0.3 leaves areas of 0 and 255 with hard borders. The scaling turns
    // these into -15 and 255 * 35 / 255 - 15 = 20, so the light jumps by 35 at each edge.
    ok = ok && noise(shapes, width, height, 80, 1, seed * 7 + 5)
        && step(shapes, [](VipsImage *in, VipsImage **out) { return vips_moreeq_const1(in, out, 0.3, nullptr); })
        && step(shapes,
                [](VipsImage *in, VipsImage **out) { return vips_linear1(in, out, 35.0 / 255, -15.0, nullptr); })
        && addTo(light, shapes);
    // Three colour channels of that light, each with a tint of its own.
    VipsImage *bands[3] = {};
    // Declared outside the loop because bands[] only borrows these images: they must live until
    // the join below.
    Ref channel[3];
    const double tint[] = {12, 2, -14};
    for (int i = 0; ok && i < 3; ++i) {
        Ref tone;
        // Gain and offset differ by channel: a light of 100 becomes 112 in red, 97 in green and 76
        // in blue, before coarse noise shifts each one separately.
        ok = vips_copy(light.image, &channel[i].image, nullptr) == 0
            && step(channel[i],
                    [&](VipsImage *in, VipsImage **out) {
                        return vips_linear1(in, out, 1.0 - 0.05 * i, tint[i], nullptr);
                    })
            && noise(tone, width, height, 250, 14, seed * 7 + 10 + i) && addTo(channel[i], tone);
        // Read only now, since every step before it replaces the image in the channel.
        bands[i] = channel[i].image;
    }
    Ref rgb;
    ok = ok && vips_bandjoin(bands, &rgb.image, 3, nullptr) == 0
        && step(rgb, [](VipsImage *in, VipsImage **out) { return vips_cast(in, out, VIPS_FORMAT_UCHAR, nullptr); })
        && step(rgb, [](VipsImage *in, VipsImage **out) {
               return vips_copy(in, out, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
           });
    return ok && save(rgb.image, path, 90);
}

QByteArray pngBomb(int width, int height)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    // The bytes left at zero select the grey colour type, the standard compression and filter
    // methods, and no interlacing.
    header[8] = 1;  // one bit a pixel, grey
    // Four rows, each with one filter byte in front of its packed pixels: a width of 1000 takes
    // 125 bytes a row, so 504 bytes in all, whatever height the header claims.
    const QByteArray rows((width + 7) / 8 * 4 + 4, '\0');
    const QByteArray zlib = qCompress(rows).mid(4);  // without Qt's length in front
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib) + chunk("IEND", {});
}

QByteArray metafile()
{
    QByteArray records;
    // A record's size is counted in 16-bit words and includes its own head: two words of size and
    // one of function number. The rectangle, with four parameters, therefore says 7.
    const auto record = [&records](quint16 function, std::initializer_list<qint16> parameters) {
        QByteArray r(6, '\0');
        qToLittleEndian<quint32>(quint32(3 + parameters.size()), r.data());
        qToLittleEndian<quint16>(function, r.data() + 4);
        for (const qint16 p : parameters) {
            QByteArray word(2, '\0');
            qToLittleEndian<qint16>(p, word.data());
            r += word;
        }
        records += r;
    };
    record(0x020B, {0, 0});  // window origin
    record(0x020C, {96, 96});  // window extent
    record(0x02FC, {0, 0xFF, 0, 0});  // a solid red brush
    record(0x012D, {0});  // selected
    // The corners come in reverse order, bottom, right, top, left: the rectangle runs from (10,
    // 10) to (90, 80).
    record(0x041B, {80, 90, 10, 10});  // a rectangle
    record(0x0000, {});  // the end
    QByteArray header(18, '\0');
    qToLittleEndian<quint16>(1, header.data());
    qToLittleEndian<quint16>(9, header.data() + 2);
    qToLittleEndian<quint16>(0x0300, header.data() + 4);
    // The file size is in words too and leaves out the placeable header: 18 bytes of header and 62
    // of records make 40. It can only be filled in once the records are complete.
    qToLittleEndian<quint32>(quint32((18 + records.size()) / 2), header.data() + 6);
    qToLittleEndian<quint16>(1, header.data() + 10);
    qToLittleEndian<quint32>(16, header.data() + 12);
    // The placeable header in front: its key, the bounds, 96 units an inch, a checksum.
    QByteArray placeable(22, '\0');
    qToLittleEndian<quint32>(0x9AC6CDD7u, placeable.data());
    qToLittleEndian<qint16>(96, placeable.data() + 10);
    qToLittleEndian<qint16>(96, placeable.data() + 12);
    qToLittleEndian<quint16>(96, placeable.data() + 14);
    // XOR of the ten words before the checksum field, so the fields above must be set first; here
    // it comes to 0x5771.
    quint16 sum = 0;
    for (int i = 0; i < 20; i += 2)
        sum ^= qFromLittleEndian<quint16>(placeable.constData() + i);
    qToLittleEndian<quint16>(sum, placeable.data() + 20);
    return placeable + header + records;
}

Decoded decodeJpeg(const QByteArray &jpeg, int x, int y)
{
    webimages::start();
    Decoded d;
    // The image reads from the caller's bytes without copying them, and is released before this
    // function returns.
    VipsImage *image = vips_image_new_from_buffer(jpeg.constData(), size_t(jpeg.size()), "", nullptr);
    if (!image) {
        vips_error_clear();
        return d;
    }
    d.width = image->Xsize;
    d.height = image->Ysize;
    d.bands = image->Bands;
    const VipsInterpretation i = vips_image_guess_interpretation(image);
    d.srgbOrGrey =
        image->BandFmt == VIPS_FORMAT_UCHAR && (i == VIPS_INTERPRETATION_sRGB || i == VIPS_INTERPRETATION_B_W);
    for (const char *field : {VIPS_META_EXIF_NAME, VIPS_META_XMP_NAME, VIPS_META_IPTC_NAME, VIPS_META_ICC_NAME})
        d.hasMetadata = d.hasMetadata || vips_image_get_typeof(image, field) != 0;
    d.orientation = vips_image_get_orientation(image);
    double *values = nullptr;
    int n = 0;
    // Only here are pixels needed. If the point lies outside the picture or the data cannot be
    // decoded, ok stays false although the size and the other fields are already filled in.
    if (vips_getpoint(image, &values, &n, x, y, nullptr) == 0) {
        for (int k = 0; k < n && k < 4; ++k)
            d.pixel[k] = values[k];
        g_free(values);
        d.ok = true;
    } else {
        vips_error_clear();
    }
    g_object_unref(image);
    return d;
}

QList<double> meanOf(const QByteArray &picture, int x, int y, int width, int height)
{
    webimages::start();
    QList<double> means;
    Ref image;
    image.image = vips_image_new_from_buffer(picture.constData(), size_t(picture.size()), "", nullptr);
    // This also catches a picture that could not be opened, as step() refuses an empty holder. A
    // rectangle reaching beyond the picture fails as well, and the result is an empty list.
    if (!step(image, [&](VipsImage *in, VipsImage **out) {
            return vips_extract_area(in, out, x, y, width, height, nullptr);
        })) {
        vips_error_clear();
        return means;
    }
    for (int band = 0; band < image.image->Bands && band < 4; ++band) {
        Ref one;
        double mean = 0;
        if (vips_extract_band(image.image, &one.image, band, nullptr) != 0
            || vips_avg(one.image, &mean, nullptr) != 0) {
            vips_error_clear();
            // The means gathered so far are dropped, so a caller gets either the full list or an
            // empty one.
            return {};
        }
        means.append(mean);
    }
    return means;
}

}  // namespace gal::test
