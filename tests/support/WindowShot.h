// WindowShot: the pixels of an X window read back through xdotool and ImageMagick's import, for
// the tests of the SDL backend under a virtual X server. Header-only: only suites that link
// libpng include it.
#pragma once

#include <png.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The window titled exactly `title` as RGB rows; false (outputs untouched) when it is not found
// or cannot be read within 20 seconds (10 to find it, 10 to read it). Callers retry until their
// own deadline: on a loaded machine a window is mapped and drawn late.
inline bool readWindowPixels(const std::string& title, std::vector<uint8_t>& rgb, uint32_t& width, uint32_t& height)
{
    const std::string file =
        "/tmp/window-shot-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".png";
    const std::string command = "id=$(timeout 10 xdotool search --name '^" + title +
                                "$' | head -1); [ -n \"$id\" ] && timeout 10 import -window \"$id\" " + file +
                                " 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
        std::remove(file.c_str());
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    bool ok = png_image_begin_read_from_file(&image, file.c_str()) != 0;
    std::vector<uint8_t> pixels;
    if (ok) {
        image.format = PNG_FORMAT_RGB;
        pixels.resize(PNG_IMAGE_SIZE(image));
        ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    }
    std::remove(file.c_str());
    if (!ok) {
        return false;
    }
    rgb.swap(pixels);
    width = image.width;
    height = image.height;
    return true;
}
