#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

// The images that the web pages show in place of a picture's copy: a small preview for the
// menu tile and an image the size of a screen for the picture page, both JPEG, upright and
// in sRGB, without the camera's metadata. Made with libvips, whose loaders shrink JPEG and
// WebP while decoding and stream the rest in little memory.
namespace gal::webimages {

// The long side of a preview: the menu tile's picture (180 x 135) at twice its size.
inline constexpr int previewSide = 360;
// The long side of a screen image at most.
inline constexpr int screenSide = 2048;
// A picture of more pixels than this is refused from its header, before any decoding:
// a few kilobytes can claim 60,000 x 60,000 pixels.
inline constexpr qint64 maxPixels = 250'000'000;

struct Size {
    int width = 0;
    int height = 0;
    bool isEmpty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const Size &, const Size &) = default;
};

enum class Loader { None, Jpeg, Png, Webp, Tiff, Gif, Heif, Magick };

// What the header of a file tells, read without decoding its pixels.
struct Header {
    Loader loader = Loader::None;  // None: no loader we trust reads the file
    Size stored;  // as the pixels are stored
    Size upright;  // once the orientation is applied
    bool needsScreenImage = false;  // false: the browser shows the copy as it is
    bool tooLarge = false;  // more than maxPixels
    qint64 memory = 0;  // bytes that decoding it may take at most, about
    bool readable() const { return loader != Loader::None && !tooLarge; }
};

// The sizes of a file's web images, which also tell which files they are: a picture that
// the browser shows as it is and that is no larger than a preview is its own preview; a
// screen image no larger than the preview is the preview.
struct Sizes {
    Size preview;
    Size screen;  // empty when the copy serves as the screen image
    Size original;  // upright
    bool previewIsCopy() const { return screen.isEmpty() && preview == original; }
    bool screenIsPreview() const { return !screen.isEmpty() && screen == preview; }
};

struct Made {
    enum Outcome { Done, Unreadable, TooLarge, Cancelled };
    Outcome outcome = Unreadable;
    Sizes sizes;
    QByteArray preview;  // JPEG; empty when the copy is the preview
    QByteArray screen;  // JPEG; empty when there is none or the preview serves
};

// Starts libvips once for the process: one thread per image (the images are many, so the
// callers run one image per core), no operation cache, warnings kept off the terminal.
void start();

// A small JPEG that the browser shows as it is is its own preview: the sizes that its header
// gives are all there is to know, where the file is whole to its end marker. False for
// any other file, which make() is for.
bool isOwnPreview(int fd, const Header &header, Sizes &sizes);

// What the file behind a descriptor is; the descriptor's offset is not used.
Header inspect(int fd);
Header inspect(const QString &path);
// The dimensions that a JPEG's header in memory gives, as they are stored; empty for
// bytes that are no JPEG.
Size jpegSize(const QByteArray &bytes);
// Whether a file whose first 16 bytes (fewer for a shorter file) these are may be a
// picture that inspect() reads: false for anything that it would find to be none.
bool mayBePicture(const QByteArray &first);
// Both images of a file whose header was read, from the very descriptor; stops soon after
// `cancel` becomes true, also in the middle of a read that takes the whole file first (a
// progressive JPEG): the reads of the decoder give up.
Made make(int fd, const Header &header, const std::atomic<bool> &cancel);
Made make(const QString &path, const Header &header, const std::atomic<bool> &cancel);

}  // namespace gal::webimages
