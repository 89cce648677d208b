// The web images of photos made the way the program makes them, with nothing else: one
// decode per photo, shrunk on load to no less than 1600 pixels on its long side, resized to
// at most 2048, held in memory and turned upright, the screen image and the 360-pixel
// preview both from it, saved as JPEG (quality 82 and 80, no metadata) beside each other in
// the output folder. No copies, no pages, no cache: what the build's image work costs at
// least. One photo per core at a time, as the program runs them.
//
//   vips_recipe OUTPUT_FOLDER PHOTO...
//   vips_recipe --header PHOTO...
//
// With --header it only opens each photo and reads its header (sizes, orientation): what the
// build needs at least of a small upright JPEG that is its own preview.
#include <vips/vips.h>
// After vips.h, which it needs; libvips does not include it.
#include <vips/vector.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int screenSide = 2048;
constexpr int screenSideAtLeast = 1600;
constexpr int previewSide = 360;

VipsImage *fit(VipsImage *in, int side)
{
    const int longest = std::max(in->Xsize, in->Ysize);
    if (longest <= side) {
        g_object_ref(in);
        return in;
    }
    VipsImage *out = nullptr;
    if (vips_resize(in, &out, double(side) / longest, "gap", 0.0, nullptr) != 0)
        return nullptr;
    return out;
}

bool save(VipsImage *image, int quality, const std::string &path)
{
    void *buffer = nullptr;
    size_t length = 0;
    if (vips_jpegsave_buffer(image, &buffer, &length, "Q", quality, "strip", TRUE, nullptr) != 0)
        return false;
    FILE *f = std::fopen(path.c_str(), "wb");
    const bool ok = f && std::fwrite(buffer, 1, length, f) == length;
    if (f)
        std::fclose(f);
    g_free(buffer);
    return ok;
}

bool make(const std::string &photo, const std::string &out)
{
    VipsImage *header = vips_image_new_from_file(photo.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
    if (!header)
        return false;
    const int longest = std::max(header->Xsize, header->Ysize);
    g_object_unref(header);
    int shrink = 1;
    for (int s : {2, 4, 8})
        if (longest / s >= screenSideAtLeast)
            shrink = s;
    VipsImage *loaded = nullptr;
    if (vips_jpegload(photo.c_str(), &loaded, "access", VIPS_ACCESS_SEQUENTIAL, "shrink", shrink, nullptr) != 0)
        return false;
    VipsImage *screen = fit(loaded, screenSide);
    g_object_unref(loaded);
    if (!screen)
        return false;
    VipsImage *held = vips_image_copy_memory(screen);
    g_object_unref(screen);
    if (!held)
        return false;
    VipsImage *upright = nullptr;
    const int rotated = vips_autorot(held, &upright, nullptr);
    g_object_unref(held);
    if (rotated != 0)
        return false;
    VipsImage *preview = fit(upright, previewSide);
    const std::string base = out + '/' + photo.substr(photo.find_last_of('/') + 1);
    const bool ok = preview && save(preview, 80, base + "_anteprima.jpg") && save(upright, 82, base + "_schermo.jpg");
    if (preview)
        g_object_unref(preview);
    g_object_unref(upright);
    return ok;
}

bool header(const std::string &photo)
{
    VipsImage *image = vips_image_new_from_file(photo.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
    if (!image)
        return false;
    const bool ok = image->Xsize > 0 && vips_image_get_orientation(image) >= 0;
    g_object_unref(image);
    return ok;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3 || VIPS_INIT(argv[0]) != 0) {
        std::fprintf(stderr, "usage: vips_recipe OUTPUT_FOLDER PHOTO... | vips_recipe --header PHOTO...\n");
        return 2;
    }
    vips_concurrency_set(1);
    vips_vector_set_enabled(FALSE);  // as the program makes its images
    vips_cache_set_max(0);
    const std::string out = argv[1];
    const bool headerOnly = out == "--header";
    std::atomic<int> next = 2, failed = 0;
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
        workers.emplace_back([&] {
            for (int i = next++; i < argc; i = next++)
                if (!(headerOnly ? header(argv[i]) : make(argv[i], out)))
                    ++failed;
            vips_thread_shutdown();
        });
    for (std::thread &t : workers)
        t.join();
    if (failed > 0)
        std::fprintf(stderr, "%d photos failed\n", failed.load());
    return failed > 0 ? 1 : 0;
}
