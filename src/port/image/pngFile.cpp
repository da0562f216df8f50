/*
 * Converts between RgbImage and PNG files with libpng. Writing goes through an atomic file writer
 * that is committed only after the whole picture is encoded. Reading checks the signature, decodes
 * into a local picture and hands it over only on success. libpng reports errors by jumping to the
 * last setjmp point, which dictates where objects live and how each path cleans up.
 */
#include "port/image/pngFile.h"

#include "port/win32/atomicFile.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace port::image {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Lets callers pass null when they do not want the reason.
void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

} // namespace

bool WritePng(const std::string& path, const RgbImage& image, std::string* error) {
    // The row pointers below rely on this exact size: a 2 by 2 picture needs 12 bytes.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3) {
        SetError(error, "image size does not match its pixels");
        return false;
    }
    port::win32::AtomicFileWriter writer(path);
    if (!writer.File()) return writer.Commit(error);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        SetError(error, "out of memory");
        return false;
    }
    // With no error handlers given, a libpng error in any later call lands here. The png
    // structures are freed and the unfinished file is abandoned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        writer.Abandon();
        SetError(error, "cannot write " + path);
        return false;
    }
    png_init_io(png, writer.File());
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        png_write_row(
            png, const_cast<png_bytep>(&image.rgb[static_cast<std::size_t>(y) * image.width * 3]));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Reached only when no call above jumped away, so a partly encoded picture is not committed.
    return writer.Commit(error);
}

namespace {

// Pictures above this many pixels are refused rather than read into memory.
constexpr std::uint64_t kMaxPixels = 4096u * 4096u;

// Decodes the picture into image, using rows for the row pointers. libpng reports errors
// by jumping back here, so nothing in this frame may need a destructor: everything that
// does lives in the caller. Null on success, else what is wrong with the file.
const char* DecodePng(png_structp png, png_infop info, std::FILE* file, RgbImage* image,
                      std::vector<png_bytep>* rows) {
    // Must come before the other libpng calls, as each of them may jump back here.
    if (setjmp(png_jmpbuf(png))) return "is a damaged PNG file";
    png_init_io(png, file);
    // ReadPng has already consumed the 8 signature bytes from the file.
    png_set_sig_bytes(png, 8);
    // Limits each side; a longer one is a libpng error and so is reported as damage. 16384 by
    // 16384 passes here but not the pixel limit below.
    png_set_user_limits(png, 16384, 16384);
    png_read_info(png, info);
    // These conversions bring every colour type to three 8-bit channels. They must be requested
    // before png_read_update_info, which makes the row size below reflect them.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    // Guards the buffer: libpng writes this many bytes through each row pointer.
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 3)
        return "has an unsupported pixel layout";
    // Checked before anything is allocated; the 64-bit product cannot overflow.
    if (static_cast<std::uint64_t>(width) * height > kMaxPixels) return "is too large";
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->rgb.resize(static_cast<std::size_t>(width) * height * 3);
    rows->resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        (*rows)[y] = &image->rgb[static_cast<std::size_t>(y) * width * 3];
    png_read_image(png, rows->data());
    // Reads on to the end of the file's chunks, so a file cut off after its pixels still fails.
    png_read_end(png, nullptr);
    return nullptr;
}

} // namespace

bool ReadPng(const std::string& path, RgbImage* image, std::string* error) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        SetError(error, "cannot open " + path);
        return false;
    }
    unsigned char sig[8];
    // A file shorter than 8 bytes is refused here as well.
    if (std::fread(sig, 1, 8, file.get()) != 8 || png_sig_cmp(sig, 0, 8) != 0) {
        SetError(error, path + " is not a PNG file");
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, &info, nullptr);
        SetError(error, "out of memory");
        return false;
    }
    // Decoding into a local leaves the caller's picture untouched on failure.
    RgbImage result;
    std::vector<png_bytep> rows;
    const char* failure = DecodePng(png, info, file.get(), &result, &rows);
    // Runs for success and failure alike, since DecodePng frees nothing.
    png_destroy_read_struct(&png, &info, nullptr);
    if (failure) {
        SetError(error, path + " " + failure);
        return false;
    }
    *image = std::move(result);
    return true;
}

} // namespace port::image
