/*
 * Encodes an RGBA Image to files with libwebp and libpng: writeWebp compresses into memory and
 * then writes through a temporary file, and writePreviewPng streams rows flattened over a
 * checkerboard.
 */
#include "ImageIO.h"

#include <png.h>
#include <webp/encode.h>

#include <cstdio>
#include <memory>

namespace turntables {

bool writeWebp(const Image& img, const std::string& path) {
    WebPConfig config;
    if (!WebPConfigInit(&config))
        return false;
    config.quality = 92;
    config.method = 4;
    config.alpha_quality = 100;
    // Lossless alpha at quality 100 keeps coverage exact while colour stays lossy at quality 92.
    config.alpha_compression = 1;
    config.thread_level = 0;
    config.use_sharp_yuv = 1;
    if (!WebPValidateConfig(&config))
        return false;
    WebPPicture pic;
    if (!WebPPictureInit(&pic))
        return false;
    // YUV input, so the import converts RGBA to YUV; the row stride is four bytes per pixel.
    pic.use_argb = 0;
    pic.width = img.width;
    pic.height = img.height;
    if (!WebPPictureImportRGBA(&pic, img.rgba.data(), img.width * 4)) {
        WebPPictureFree(&pic);
        return false;
    }
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    pic.writer = WebPMemoryWrite;
    pic.custom_ptr = &writer;
    bool ok = WebPEncode(&config, &pic) != 0;
    WebPPictureFree(&pic);
    if (ok) {
        // Written beside the target and renamed, so an interrupted run leaves no half sheet.
        std::string tmp = path + ".part";
        std::FILE* f = std::fopen(tmp.c_str(), "wb");
        ok = f && std::fwrite(writer.mem, 1, writer.size, f) == writer.size;
        // The close result is folded in, since buffered data can still fail to be written there.
        if (f)
            ok = std::fclose(f) == 0 && ok;
        ok = ok && std::rename(tmp.c_str(), path.c_str()) == 0;
        // Any failure removes the partial file; the encoded memory is released below on every
        // path.
        if (!ok)
            std::remove(tmp.c_str());
    }
    WebPMemoryWriterClear(&writer);
    return ok;
}

bool writePreviewPng(const Image& img, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by longjmp back to this setjmp, which then frees the structures and
    // closes the file.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, img.width, img.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(img.width) * 3);
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* s = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
            // 16-pixel squares alternating between grey 200 and 150.
            int bg = ((x / 16 + y / 16) % 2) ? 200 : 150;
            for (int c = 0; c < 3; ++c)
                row[x * 3 + c] =
                    static_cast<png_byte>((s[c] * s[3] + bg * (255 - s[3]) + 127) / 255);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

} // namespace turntables
