// Before any Qt header: glib names members "signals", which Qt defines as a keyword.
#include <vips/vips.h>

#include "pictures.h"

#include "web_images.h"
#include "window_fixture.h"

#include <QFile>
#include <QImage>
#include <QtEndian>

namespace gal::test {

namespace {

struct Ref {
    VipsImage *image = nullptr;
    ~Ref()
    {
        if (image)
            g_object_unref(image);
    }
    void take(VipsImage *next)
    {
        if (image)
            g_object_unref(image);
        image = next;
    }
};

// Applies one operation to r.image, replacing it; fails the test on an error.
template <typename Op>
void step(Ref &r, Op op)
{
    VipsImage *out = nullptr;
    ASSERT_EQ(op(r.image, &out), 0) << vips_error_buffer();
    r.take(out);
}

quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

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

void writePicture(const QString &path, const Picture &p)
{
    QFile::remove(path);
    if (path.endsWith(".bmp")) {
        QImage image(p.width, p.height, QImage::Format_RGB32);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                image.setPixel(x, y, qRgb(255 * x / p.width, 255 * y / p.height, 128));
        ASSERT_TRUE(image.save(path, "BMP"));
        return;
    }
    webimages::start();
    Ref r;
    ASSERT_EQ(vips_xyz(&r.image, p.width, p.height, nullptr), 0);
    // Red across, green down, blue from noise.
    Ref noise;
    ASSERT_EQ(vips_gaussnoise(&noise.image, p.width, p.height, "sigma", 40.0, "mean", 128.0, nullptr), 0);
    const double scale[] = {255.0 / p.width, 255.0 / p.height};
    const double zero[] = {0, 0};
    step(r, [&](VipsImage *in, VipsImage **out) { return vips_linear(in, out, scale, zero, 2, nullptr); });
    step(r, [&](VipsImage *in, VipsImage **out) {
        VipsImage *both[] = {in, noise.image};
        return vips_bandjoin(both, out, 2, nullptr);
    });
    step(r, [](VipsImage *in, VipsImage **out) { return vips_cast(in, out, VIPS_FORMAT_UCHAR, nullptr); });
    step(r, [](VipsImage *in, VipsImage **out) {
        return vips_copy(in, out, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
    });
    if (p.alpha) {
        Ref x;
        ASSERT_EQ(vips_xyz(&x.image, p.width, p.height, nullptr), 0);
        step(x, [](VipsImage *in, VipsImage **out) { return vips_extract_band(in, out, 0, nullptr); });
        step(x, [&](VipsImage *in, VipsImage **out) { return vips_moreeq_const1(in, out, p.width / 2.0, nullptr); });
        step(r, [&](VipsImage *in, VipsImage **out) { return vips_bandjoin2(in, x.image, out, nullptr); });
    }
    if (p.sixteenBits) {
        step(r, [](VipsImage *in, VipsImage **out) { return vips_linear1(in, out, 257.0, 0.0, nullptr); });
        step(r, [](VipsImage *in, VipsImage **out) { return vips_cast(in, out, VIPS_FORMAT_USHORT, nullptr); });
        step(r, [](VipsImage *in, VipsImage **out) {
            return vips_copy(in, out, "interpretation", VIPS_INTERPRETATION_RGB16, nullptr);
        });
    }
    if (p.cmyk) {
        step(r, [](VipsImage *in, VipsImage **out) { return vips_icc_export(in, out, "output_profile", "cmyk", nullptr); });
        step(r, [](VipsImage *in, VipsImage **out) { return vips_copy(in, out, nullptr); });
        vips_image_remove(r.image, VIPS_META_ICC_NAME);
    }
    if (p.orientation != 1) {
        step(r, [](VipsImage *in, VipsImage **out) { return vips_copy(in, out, nullptr); });
        vips_image_set_int(r.image, VIPS_META_ORIENTATION, p.orientation);
    }
    ASSERT_EQ(vips_image_write_to_file(r.image, QFile::encodeName(path).constData(), nullptr), 0)
        << vips_error_buffer();
}

QByteArray pngBomb(int width, int height)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = 1;  // one bit a pixel, grey
    const QByteArray rows((width + 7) / 8 * 4 + 4, '\0');
    const QByteArray zlib = qCompress(rows).mid(4);  // without Qt's length in front
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib) + chunk("IEND", {});
}

Decoded decodeJpeg(const QByteArray &jpeg, int x, int y)
{
    webimages::start();
    Decoded d;
    VipsImage *image = vips_image_new_from_buffer(jpeg.constData(), size_t(jpeg.size()), "", nullptr);
    if (!image) {
        vips_error_clear();
        return d;
    }
    d.width = image->Xsize;
    d.height = image->Ysize;
    d.bands = image->Bands;
    const VipsInterpretation i = vips_image_guess_interpretation(image);
    d.srgbOrGrey = image->BandFmt == VIPS_FORMAT_UCHAR && (i == VIPS_INTERPRETATION_sRGB || i == VIPS_INTERPRETATION_B_W);
    for (const char *field : {VIPS_META_EXIF_NAME, VIPS_META_XMP_NAME, VIPS_META_IPTC_NAME, VIPS_META_ICC_NAME})
        d.hasMetadata = d.hasMetadata || vips_image_get_typeof(image, field) != 0;
    d.orientation = vips_image_get_orientation(image);
    double *values = nullptr;
    int n = 0;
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

}  // namespace gal::test
