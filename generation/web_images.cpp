// Before any Qt header: glib names members "signals", which Qt defines as a keyword.
#include <vips/vips.h>
// After vips.h, which it needs; libvips does not include it.
#include <vips/vector.h>

#include "generation/web_images.h"

#include "platform/native_path.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <mutex>
#include <poll.h>
#include <sys/stat.h>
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
QByteArray head(int fd)
{
    char bytes[16];
    ssize_t n;
    do
        n = ::pread(fd, bytes, sizeof bytes, 0);
    while (n < 0 && errno == EINTR);
    return n > 0 ? QByteArray(bytes, n) : QByteArray();
}

// What a loader reads the file through: the descriptor itself, whose reads give up as soon
// as the build is cancelled (a progressive JPEG is read whole before its first row comes
// out, with no other chance to stop). A descriptor that cannot seek, as a pipe, is read as
// it comes, looking at the flag while it waits.
struct Reader {
    int fd = -1;
    gint64 position = 0;
    bool seekable = true;
    const std::atomic<bool> *cancel = nullptr;
};

gint64 readSome(VipsSourceCustom *, void *buffer, gint64 length, gpointer data)
{
    Reader &r = *static_cast<Reader *>(data);
    for (;;) {
        if (r.cancel && r.cancel->load(std::memory_order_relaxed))
            return -1;
        if (!r.seekable) {
            struct pollfd p {
                r.fd, POLLIN, 0
            };
            const int ready = ::poll(&p, 1, 50);
            if (ready == 0 || (ready < 0 && errno == EINTR))
                continue;
        }
        const ssize_t n =
            r.seekable ? ::pread(r.fd, buffer, size_t(length), r.position) : ::read(r.fd, buffer, size_t(length));
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0)
            r.position += n;
        return n;
    }
}

gint64 seekTo(VipsSourceCustom *, gint64 offset, int whence, gpointer data)
{
    Reader &r = *static_cast<Reader *>(data);
    if (!r.seekable)
        return -1;
    gint64 base = 0;
    if (whence == SEEK_CUR) {
        base = r.position;
    } else if (whence == SEEK_END) {
        struct stat st;
        if (::fstat(r.fd, &st) != 0)
            return -1;
        base = st.st_size;
    }
    if (base + offset < 0)
        return -1;
    r.position = base + offset;
    return r.position;
}

// A source of its own over a duplicate of the descriptor, which the image keeps as long
// as it reads.
VipsSource *sourceOf(int fd, const std::atomic<bool> *cancel)
{
    auto *reader = new Reader;
    reader->fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    reader->cancel = cancel;
    reader->seekable = ::lseek(fd, 0, SEEK_CUR) >= 0;
    if (reader->fd < 0) {
        delete reader;
        return nullptr;
    }
    VipsSourceCustom *source = vips_source_custom_new();
    g_object_set_data_full(G_OBJECT(source), "galventorium-reader", reader, [](gpointer data) {
        auto *r = static_cast<Reader *>(data);
        ::close(r->fd);
        delete r;
    });
    g_signal_connect(source, "read", G_CALLBACK(readSome), reader);
    g_signal_connect(source, "seek", G_CALLBACK(seekTo), reader);
    return VIPS_SOURCE(source);
}

bool windowsPicture(const QByteArray &h)
{
    return h.startsWith("BM") || h.startsWith("\xD7\xCD\xC6\x9A") || h.startsWith(QByteArray("\x01\x00\x09\x00", 4))
        || h.startsWith(QByteArray("\x02\x00\x09\x00", 4));
}

// ImageMagick reads a great many formats, among them some that read other files; it is
// asked only for the Windows bitmaps and metafiles, told by their first bytes.
Loader loaderOf(VipsSource *source, const QByteArray &h)
{
    // ImageMagick does not tell a metafile by its bytes, but reads it when asked.
    if (windowsPicture(h))
        return Loader::Magick;
    const char *name = vips_foreign_find_load_source(source);
    if (!name) {
        vips_error_clear();
        return Loader::None;
    }
    static const struct {
        const char *name;
        Loader loader;
    } trusted[] = {
        {"VipsForeignLoadJpegSource", Loader::Jpeg}, {"VipsForeignLoadPngSource", Loader::Png},
        {"VipsForeignLoadWebpSource", Loader::Webp}, {"VipsForeignLoadTiffSource", Loader::Tiff},
        {"VipsForeignLoadNsgifSource", Loader::Gif}, {"VipsForeignLoadHeifSource", Loader::Heif},
    };
    for (const auto &t : trusted)
        if (std::strcmp(name, t.name) == 0)
            return t.loader;
    return Loader::None;
}

// Opens the file behind the descriptor with its loader; the pixels are decoded only when
// asked for, front to back. A damaged or truncated file fails then.
Ref open(int fd, Loader loader, const std::atomic<bool> *cancel, int shrink = 1)
{
    Ref image;
    const auto access = VIPS_ACCESS_SEQUENTIAL;
    const auto failOn = VIPS_FAIL_ON_ERROR;
    int status = -1;
    if (loader == Loader::Magick) {
        // ImageMagick reads by name: the descriptor's own, which names the very file.
        const QByteArray p = "/proc/self/fd/" + QByteArray::number(fd);
        status = vips_magickload(p.constData(), image.out(), "access", access, "fail_on", failOn, nullptr);
    } else if (VipsSource *source = sourceOf(fd, cancel)) {
        switch (loader) {
        case Loader::Jpeg:
            status = vips_jpegload_source(source, image.out(), "access", access, "fail_on", failOn, "shrink", shrink,
                                          nullptr);
            break;
        case Loader::Webp:
            status = vips_webpload_source(source, image.out(), "access", access, "fail_on", failOn, "scale",
                                          1.0 / shrink, nullptr);
            break;
        case Loader::Png:
            status = vips_pngload_source(source, image.out(), "access", access, "fail_on", failOn, nullptr);
            break;
        case Loader::Tiff:
            status = vips_tiffload_source(source, image.out(), "access", access, "fail_on", failOn, nullptr);
            break;
        case Loader::Gif:
            status = vips_gifload_source(source, image.out(), "access", access, "fail_on", failOn, nullptr);
            break;
        case Loader::Heif:
            status = vips_heifload_source(source, image.out(), "access", access, "fail_on", failOn, nullptr);
            break;
        case Loader::Magick:
        case Loader::None: break;
        }
        g_object_unref(source);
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

// CMYK without a profile as the browsers show it, and so as they show its copy: each colour
// the light that its ink and the black leave, (255 - C) x (255 - K) / 255, no profile.
Ref browserCmyk(Ref image)
{
    const auto step = [&image](auto operation) {
        Ref out;
        if (image && operation(image.get(), out.out()) != 0) {
            vips_error_clear();
            out = Ref();
        }
        image = std::move(out);
    };
    if (image.get()->BandFmt != VIPS_FORMAT_UCHAR || image.get()->Bands < 4)
        return Ref();
    step([](VipsImage *in, VipsImage **out) { return vips_extract_band(in, out, 0, "n", 4, nullptr); });
    step([](VipsImage *in, VipsImage **out) { return vips_invert(in, out, nullptr); });
    Ref light;
    if (image && vips_extract_band(image.get(), light.out(), 0, "n", 3, nullptr) != 0)
        light = Ref();
    Ref black;
    if (image && vips_extract_band(image.get(), black.out(), 3, nullptr) != 0)
        black = Ref();
    if (!light || !black) {
        vips_error_clear();
        return Ref();
    }
    image = std::move(light);
    step([&black](VipsImage *in, VipsImage **out) { return vips_multiply(in, black.get(), out, nullptr); });
    step([](VipsImage *in, VipsImage **out) { return vips_linear1(in, out, 1.0 / 255, 0.5, nullptr); });
    step([](VipsImage *in, VipsImage **out) { return vips_cast(in, out, VIPS_FORMAT_UCHAR, nullptr); });
    step([](VipsImage *in, VipsImage **out) {
        return vips_copy(in, out, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
    });
    return image;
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
        image = browserCmyk(std::move(image));
        if (!image)
            return Ref();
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
        // No code compiled at run time (liborc) for the shrinking: the pictures are made on
        // several threads at once, and the liborc of Debian 12 (0.4.33) frees that code
        // without a lock, which now and then crashed a build. The plain loops are as fast
        // for these images.
        vips_vector_set_enabled(FALSE);
        vips_cache_set_max(0);
        vips_cache_set_max_mem(0);
        vips_cache_set_max_files(0);
        vips_block_untrusted_set(TRUE);
        vips_operation_block_set("VipsForeignLoadMagick", FALSE);
        g_log_set_handler("VIPS", GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO), quiet,
                          nullptr);
    });
}

bool mayBePicture(const QByteArray &h)
{
    return h.startsWith("\xFF\xD8\xFF") || h.startsWith("\x89PNG\r\n\x1A\n") || h.startsWith("GIF8")
        || h.startsWith(QByteArray("II*\0", 4)) || h.startsWith(QByteArray("MM\0*", 4))
        || h.startsWith(QByteArray("II+\0", 4)) || h.startsWith(QByteArray("MM\0+", 4))
        || (h.startsWith("RIFF") && h.mid(8, 4) == "WEBP") || h.mid(4, 4) == "ftyp" || windowsPicture(h);
}

Header inspect(int fd)
{
    Header h;
    const QByteArray first = head(fd);
    if (!mayBePicture(first))
        return h;
    start();
    Loader loader = Loader::None;
    if (windowsPicture(first)) {
        loader = Loader::Magick;
    } else if (first.startsWith("\xFF\xD8\xFF")) {
        // The commonest kinds by their own first bytes, as libvips tells them, without
        // asking each of its loaders in turn.
        loader = Loader::Jpeg;
    } else if (first.startsWith("\x89PNG\r\n\x1A\n")) {
        loader = Loader::Png;
    } else if (first.startsWith("GIF8")) {
        loader = Loader::Gif;
    } else if (VipsSource *source = sourceOf(fd, nullptr)) {
        loader = loaderOf(source, first);
        g_object_unref(source);
    }
    if (loader == Loader::None)
        return h;
    Ref image = open(fd, loader, nullptr);
    if (!image)
        return h;
    VipsImage *im = image.get();
    h.loader = loader;
    h.stored = {im->Xsize, im->Ysize};
    h.upright = vips_image_get_orientation_swap(im) ? Size{im->Ysize, im->Xsize} : h.stored;
    const qint64 pixels = qint64(im->Xsize) * im->Ysize;
    h.tooLarge = pixels > maxPixels;
    h.memory = pixels * im->Bands * qint64(vips_format_sizeof(im->BandFmt));
    // A progressive JPEG is held whole as its coefficients, two bytes for each sample of
    // each band as it is stored (the colours at a half or a quarter), before the decoder
    // gives its first row, shrunk or not; the rows then come at the shrink's size.
    int interlaced = 0;
    if (loader == Loader::Jpeg && vips_image_get_typeof(im, "interlaced")
        && vips_image_get_int(im, "interlaced", &interlaced) == 0 && interlaced) {
        const char *subsampling = nullptr;
        double samples = im->Bands;
        if (vips_image_get_typeof(im, "jpeg-chroma-subsample")
            && vips_image_get_string(im, "jpeg-chroma-subsample", &subsampling) == 0 && subsampling) {
            if (std::strncmp(subsampling, "4:2:0", 5) == 0)
                samples = 1 + (im->Bands - 1) / 4.0;
            else if (std::strncmp(subsampling, "4:2:2", 5) == 0)
                samples = 1 + (im->Bands - 1) / 2.0;
        }
        const int wanted = std::max(im->Xsize, im->Ysize) > screenSide ? screenSideAtLeast : previewSide;
        const int shrink = shrinkFor(loader, h.stored, wanted);
        h.memory = qint64(double(pixels) * samples * 2) + pixels * im->Bands / (qint64(shrink) * shrink);
    }
    // The browser shows a JPEG (and a GIF, which may move) as it is, while it is small,
    // upright and in plain colours.
    const bool shownAsItIs = loader == Loader::Gif
        || (loader == Loader::Jpeg && vips_image_get_orientation(im) <= 1
            && vips_image_guess_interpretation(im) != VIPS_INTERPRETATION_CMYK);
    h.needsScreenImage = !(shownAsItIs && longSide(h.stored) <= screenSide);
    return h;
}

Size jpegSize(const QByteArray &bytes)
{
    if (!bytes.startsWith("\xFF\xD8\xFF"))
        return {};
    start();
    // Only the header is read: the pixels would be decoded when asked for.
    Ref image;
    if (vips_jpegload_buffer(const_cast<char *>(bytes.constData()), size_t(bytes.size()), image.out(), "access",
                             VIPS_ACCESS_SEQUENTIAL, nullptr)
        != 0) {
        vips_error_clear();
        return {};
    }
    return {image.get()->Xsize, image.get()->Ysize};
}

bool isOwnPreview(int fd, const Header &header, Sizes &sizes)
{
    if (header.loader != Loader::Jpeg || header.needsScreenImage || header.tooLarge
        || longSide(header.upright) > previewSide)
        return false;
    // The end marker within the last bytes (a camera may pad after it).
    struct stat st;
    char tail[64];
    if (::fstat(fd, &st) != 0 || st.st_size < 4)
        return false;
    const qint64 n = std::min<qint64>(sizeof tail, st.st_size);
    if (::pread(fd, tail, size_t(n), st.st_size - n) != n)
        return false;
    if (!QByteArray::fromRawData(tail, n).contains("\xFF\xD9"))
        return false;
    sizes = {header.upright, {}, header.upright};
    return sizes.previewIsCopy();
}

namespace {
// A file by its name, for the callers that have no descriptor.
int openFile(const QString &path) { return ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); }
}  // namespace

Header inspect(const QString &path)
{
    const int fd = openFile(path);
    if (fd < 0)
        return Header();
    const Header h = inspect(fd);
    ::close(fd);
    return h;
}

Made make(const QString &path, const Header &header, const std::atomic<bool> &cancel)
{
    const int fd = openFile(path);
    if (fd < 0)
        return Made();
    const Made made = make(fd, header, cancel);
    ::close(fd);
    return made;
}

namespace {
Made failed(Made &made, const std::atomic<bool> &cancel)
{
    made = Made();
    made.outcome = cancel ? Made::Cancelled : Made::Unreadable;
    return made;
}
}  // namespace

Made make(int fd, const Header &header, const std::atomic<bool> &cancel)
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
    Ref image = open(fd, header.loader, &cancel, shrinkFor(header.loader, header.stored, wanted));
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
