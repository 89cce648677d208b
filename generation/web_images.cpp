// Before any Qt header: glib names members "signals", which Qt defines as a keyword.
#include <vips/vips.h>

#include "web_images.h"

#include "native_path.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace gal::webimages {

namespace {

constexpr int previewQuality = 80;
constexpr int screenQuality = 82;
// A JPEG is shrunk while it is decoded by the largest of 2, 4 and 8 that keeps its long
// side at this at least; the rest of the way to the screen size is a resize.
constexpr int screenSideAtLeast = 1600;

// Owns one reference to an image.
class Ref {
public:
    Ref() = default;
    explicit Ref(VipsImage *image) : m_image(image) {}
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
    Ref(Ref &&o) noexcept : m_image(std::exchange(o.m_image, nullptr)) {}
    Ref &operator=(Ref &&o) noexcept
    {
        std::swap(m_image, o.m_image);
        return *this;
    }
    ~Ref()
    {
        if (m_image)
            g_object_unref(m_image);
    }
    VipsImage *get() const { return m_image; }
    VipsImage **out()
    {
        *this = Ref();
        return &m_image;
    }
    explicit operator bool() const { return m_image != nullptr; }

private:
    VipsImage *m_image = nullptr;
};

void quiet(const gchar *, GLogLevelFlags, const gchar *, gpointer) {}

// The first bytes of a file: enough to pass over at once what is no picture at all.
QByteArray head(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return QByteArray();
    char bytes[16];
    const ssize_t n = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    return n > 0 ? QByteArray(bytes, n) : QByteArray();
}

bool windowsPicture(const QByteArray &h)
{
    return h.startsWith("BM") || h.startsWith("\xD7\xCD\xC6\x9A") || h.startsWith(QByteArray("\x01\x00\x09\x00", 4))
        || h.startsWith(QByteArray("\x02\x00\x09\x00", 4));
}


// ImageMagick reads a great many formats, among them some that read other files; it is
// asked only for the Windows bitmaps and metafiles, told by their first bytes.
Loader loaderOf(const QByteArray &path, const QByteArray &h)
{
    // ImageMagick does not tell a metafile by its bytes, but reads it when asked.
    if (windowsPicture(h))
        return Loader::Magick;
    const char *name = vips_foreign_find_load(path.constData());
    if (!name) {
        vips_error_clear();
        return Loader::None;
    }
    static const struct {
        const char *name;
        Loader loader;
    } trusted[] = {
        {"VipsForeignLoadJpegFile", Loader::Jpeg}, {"VipsForeignLoadPngFile", Loader::Png},
        {"VipsForeignLoadWebpFile", Loader::Webp}, {"VipsForeignLoadTiffFile", Loader::Tiff},
        {"VipsForeignLoadNsgifFile", Loader::Gif}, {"VipsForeignLoadHeifFile", Loader::Heif},
    };
    for (const auto &t : trusted)
        if (std::strcmp(name, t.name) == 0)
            return t.loader;
    return Loader::None;
}

// Opens the file with its loader; the pixels are decoded only when asked for, front to
// back. A damaged or truncated file fails then.
Ref open(const QByteArray &path, Loader loader, int shrink = 1)
{
    Ref image;
    const char *p = path.constData();
    const auto access = VIPS_ACCESS_SEQUENTIAL;
    const auto failOn = VIPS_FAIL_ON_ERROR;
    int status = -1;
    switch (loader) {
    case Loader::Jpeg:
        status = vips_jpegload(p, image.out(), "access", access, "fail_on", failOn, "shrink", shrink, nullptr);
        break;
    case Loader::Webp:
        status = vips_webpload(p, image.out(), "access", access, "fail_on", failOn, "scale", 1.0 / shrink, nullptr);
        break;
    case Loader::Png:
        status = vips_pngload(p, image.out(), "access", access, "fail_on", failOn, nullptr);
        break;
    case Loader::Tiff:
        status = vips_tiffload(p, image.out(), "access", access, "fail_on", failOn, nullptr);
        break;
    case Loader::Gif:
        status = vips_gifload(p, image.out(), "access", access, "fail_on", failOn, nullptr);
        break;
    case Loader::Heif:
        status = vips_heifload(p, image.out(), "access", access, "fail_on", failOn, nullptr);
        break;
    case Loader::Magick:
        status = vips_magickload(p, image.out(), "access", access, "fail_on", failOn, nullptr);
        break;
    case Loader::None:
        break;
    }
    if (status != 0) {
        vips_error_clear();
        return Ref();
    }
    return image;
}

int longSide(const Size &s) { return std::max(s.width, s.height); }

bool plainColours(VipsImage *image)
{
    const VipsInterpretation i = vips_image_guess_interpretation(image);
    return image->BandFmt == VIPS_FORMAT_UCHAR && (i == VIPS_INTERPRETATION_sRGB || i == VIPS_INTERPRETATION_B_W);
}

// Each evaluation stops at its next step once the build is cancelled.
void watch(VipsImage *image, const std::atomic<bool> *cancel)
{
    vips_image_set_progress(image, TRUE);
    g_signal_connect(image, "eval", G_CALLBACK(+[](VipsImage *im, VipsProgress *, gpointer flag) {
                         if (static_cast<const std::atomic<bool> *>(flag)->load(std::memory_order_relaxed))
                             vips_image_set_kill(im, TRUE);
                     }),
                     const_cast<std::atomic<bool> *>(cancel));
}

// Evaluated into memory: the pixels are read once, then used for both images.
Ref inMemory(Ref image, const std::atomic<bool> &cancel)
{
    watch(image.get(), &cancel);
    Ref memory(vips_image_copy_memory(image.get()));
    if (!memory)
        vips_error_clear();
    return memory;
}

Ref resizedToFit(Ref image, int side)
{
    const int longest = std::max(image.get()->Xsize, image.get()->Ysize);
    if (longest <= side)
        return image;
    Ref out;
    if (vips_resize(image.get(), out.out(), double(side) / longest, "gap", 0.0, nullptr) != 0) {
        vips_error_clear();
        return Ref();
    }
    return out;
}

// Upright 8-bit sRGB (or grey) pixels: the embedded profile applied where there is one.
Ref uprightSrgb(Ref image)
{
    Ref out;
    if (vips_autorot(image.get(), out.out(), nullptr) != 0) {
        vips_error_clear();
        return Ref();
    }
    image = std::move(out);
    if (vips_image_get_typeof(image.get(), VIPS_META_ICC_NAME)) {
        if (vips_icc_transform(image.get(), out.out(), "srgb", "embedded", TRUE, "intent", VIPS_INTENT_RELATIVE,
                               nullptr)
            == 0) {
            image = std::move(out);
        } else {
            vips_error_clear();  // a damaged profile: the colours as they are
        }
    } else if (vips_image_guess_interpretation(image.get()) == VIPS_INTERPRETATION_CMYK) {
        if (vips_icc_transform(image.get(), out.out(), "srgb", "input_profile", "cmyk", nullptr) != 0) {
            vips_error_clear();
            return Ref();
        }
        image = std::move(out);
    }
    if (!plainColours(image.get())) {
        const VipsInterpretation target = image.get()->Bands < 3 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
        if (vips_colourspace(image.get(), out.out(), target, nullptr) != 0) {
            vips_error_clear();
            return Ref();
        }
        image = std::move(out);
        if (image.get()->BandFmt != VIPS_FORMAT_UCHAR) {
            if (vips_cast(image.get(), out.out(), VIPS_FORMAT_UCHAR, nullptr) != 0) {
                vips_error_clear();
                return Ref();
            }
            image = std::move(out);
        }
    }
    return image;
}

// Transparent parts on white, before any resize mixes them with their neighbours.
Ref flattened(Ref image)
{
    if (!vips_image_hasalpha(image.get()))
        return image;
    const double white = image.get()->BandFmt == VIPS_FORMAT_USHORT ? 65535.0 : 255.0;
    VipsArrayDouble *background = vips_array_double_newv(1, white);
    Ref out;
    const int status = vips_flatten(image.get(), out.out(), "background", background, nullptr);
    vips_area_unref(VIPS_AREA(background));
    if (status != 0) {
        vips_error_clear();
        return Ref();
    }
    return out;
}

QByteArray jpeg(VipsImage *image, int quality, const std::atomic<bool> &cancel)
{
    watch(image, &cancel);
    void *buffer = nullptr;
    size_t length = 0;
    if (vips_jpegsave_buffer(image, &buffer, &length, "Q", quality, "strip", TRUE, nullptr) != 0) {
        vips_error_clear();
        return QByteArray();
    }
    QByteArray out(static_cast<const char *>(buffer), qsizetype(length));
    g_free(buffer);
    return out;
}

// The shrink on load: the largest factor the loader offers whose result keeps `side`.
int shrinkFor(Loader loader, const Size &stored, int side)
{
    if (loader != Loader::Jpeg && loader != Loader::Webp)
        return 1;
    int shrink = 1;
    for (int s : {2, 4, 8})
        if (longSide(stored) / s >= side)
            shrink = s;
    return shrink;
}

}  // namespace

void start()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (VIPS_INIT("galventorium") != 0)
            return;
        vips_concurrency_set(1);
        vips_cache_set_max(0);
        vips_cache_set_max_mem(0);
        vips_cache_set_max_files(0);
        vips_block_untrusted_set(TRUE);
        vips_operation_block_set("VipsForeignLoadMagick", FALSE);
        g_log_set_handler("VIPS", GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO),
                          quiet, nullptr);
    });
}

bool mayBePicture(const QByteArray &h)
{
    return h.startsWith("\xFF\xD8\xFF") || h.startsWith("\x89PNG\r\n\x1A\n") || h.startsWith("GIF8")
        || h.startsWith(QByteArray("II*\0", 4)) || h.startsWith(QByteArray("MM\0*", 4))
        || h.startsWith(QByteArray("II+\0", 4)) || h.startsWith(QByteArray("MM\0+", 4))
        || (h.startsWith("RIFF") && h.mid(8, 4) == "WEBP") || h.mid(4, 4) == "ftyp" || windowsPicture(h);
}

Header inspect(const QString &path)
{
    Header h;
    const QByteArray p = nativePath(path);
    const QByteArray first = head(p);
    if (!mayBePicture(first))
        return h;
    start();
    const Loader loader = loaderOf(p, first);
    if (loader == Loader::None)
        return h;
    Ref image = open(p, loader);
    if (!image)
        return h;
    VipsImage *im = image.get();
    h.loader = loader;
    h.stored = {im->Xsize, im->Ysize};
    h.upright = vips_image_get_orientation_swap(im) ? Size{im->Ysize, im->Xsize} : h.stored;
    const qint64 pixels = qint64(im->Xsize) * im->Ysize;
    h.tooLarge = pixels > maxPixels;
    h.memory = pixels * im->Bands * qint64(vips_format_sizeof(im->BandFmt));
    // The browser shows a JPEG (and a GIF, which may move) as it is, while it is small,
    // upright and in plain colours.
    const bool shownAsItIs = loader == Loader::Gif
        || (loader == Loader::Jpeg && vips_image_get_orientation(im) <= 1
            && vips_image_guess_interpretation(im) != VIPS_INTERPRETATION_CMYK);
    h.needsScreenImage = !(shownAsItIs && longSide(h.stored) <= screenSide);
    return h;
}

namespace {
Made failed(Made &made, const std::atomic<bool> &cancel)
{
    made = Made();
    made.outcome = cancel ? Made::Cancelled : Made::Unreadable;
    return made;
}
}  // namespace

Made make(const QString &path, const Header &header, const std::atomic<bool> &cancel)
{
    start();
    Made made;
    if (header.loader == Loader::None)
        return made;
    if (header.tooLarge) {
        made.outcome = Made::TooLarge;
        return made;
    }
    const int wanted = header.needsScreenImage ? screenSideAtLeast : previewSide;
    Ref image = open(nativePath(path), header.loader, shrinkFor(header.loader, header.stored, wanted));
    if (image)
        image = flattened(std::move(image));
    if (image)
        image = resizedToFit(std::move(image), screenSide);
    if (image)
        image = inMemory(std::move(image), cancel);
    if (image)
        image = uprightSrgb(std::move(image));
    if (image)
        image = inMemory(std::move(image), cancel);
    if (!image)
        return failed(made, cancel);
    Sizes &sizes = made.sizes;
    sizes.original = header.upright;
    if (header.needsScreenImage)
        sizes.screen = {image.get()->Xsize, image.get()->Ysize};
    Ref preview = resizedToFit(Ref(static_cast<VipsImage *>(g_object_ref(image.get()))), previewSide);
    if (!preview)
        return failed(made, cancel);
    sizes.preview = {preview.get()->Xsize, preview.get()->Ysize};
    if (!sizes.previewIsCopy()) {
        made.preview = jpeg(preview.get(), previewQuality, cancel);
        if (made.preview.isEmpty())
            return failed(made, cancel);
    }
    if (header.needsScreenImage && !sizes.screenIsPreview()) {
        made.screen = jpeg(image.get(), screenQuality, cancel);
        if (made.screen.isEmpty())
            return failed(made, cancel);
    }
    made.outcome = Made::Done;
    return made;
}

}  // namespace gal::webimages
