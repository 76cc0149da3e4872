/*
 * Builds the DjVu inputs of the tool tests by drawing pictures in memory, encoding each as a
 * one-page file in the caller's folder and, for several pages, bundling those files. The folder is
 * the only state kept between calls, so the file names decide what is reused or collides.
 */
#include "tests/tools/tool_documents.h"

#include <cstdint>
#include <filesystem>

#include <sys/stat.h>

#include "tests/support/djvu_maker.h"

// Entry i gives the size of page i + 1; the encoders in multiPageDocument rely on this order.
const std::vector<PageSize> kMultiPageSizes = {
    {301, 203, 300},
    {1275, 1650, 150},
    {640, 480, 100},
    {157, 111, 75},
};

std::string multiPageDocument(const std::string& folder)
{
    std::string path = folder + "/book.djvu";
    // Any existing book.djvu is returned as it stands, without a look at its contents.
    struct stat status;
    if (stat(path.c_str(), &status) == 0)
        return path;
    const PageSize* sizes = kMultiPageSizes.data();
    std::vector<std::string> pages = {
        encodeBitonal(folder + "/p1.djvu", asymmetricBitmap(sizes[0].width, sizes[0].height), sizes[0].dpi),
        encodeBitonal(folder + "/p2.djvu", textPageBitmap(sizes[1].width, sizes[1].height, 2), sizes[1].dpi),
        encodeCompound(folder + "/p3.djvu", textPageBitmap(sizes[2].width, sizes[2].height, 3), sizes[2].dpi),
        encodeColour(folder + "/p4.djvu", colourPicture(sizes[3].width, sizes[3].height), sizes[3].dpi),
    };
    return bundlePages(path, pages);
}

std::string singlePageDocument(const std::string& folder)
{
    const PageSize& size = kMultiPageSizes[0];
    return encodeBitonal(folder + "/single.djvu", asymmetricBitmap(size.width, size.height), size.dpi);
}

std::string turnedCopy(const std::string& page, const std::string& folder, int rotation)
{
    std::string turned = folder + "/turned" + std::to_string(rotation) + ".djvu";
    // copy_file throws if the target exists, so each rotation can be made once per folder.
    std::filesystem::copy_file(page, turned);
    setRotation(turned, 1, rotation);
    return turned;
}

std::string detailedColourDocument(const std::string& folder, const std::string& name,
                                   const std::vector<std::pair<int, int>>& sizes, const std::string& slices)
{
    std::vector<std::string> pages;
    for (const auto& [width, height] : sizes) {
        Picture picture(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.set(x, y, {static_cast<std::uint8_t>((x * 13 + y * 7) ^ (x * y)),
                                   static_cast<std::uint8_t>((x * 7 + y * 13) ^ (x + y * y)),
                                   static_cast<std::uint8_t>((x * y + pages.size() * 50) ^ (x * 5))});
        // The suffix keeps page files apart from the bundle: "colour.djvu" gets
        // "colour.djvu-1.djvu".
        std::string page = folder + "/" + name + "-" + std::to_string(pages.size() + 1) + ".djvu";
        pages.push_back(slices.empty() ? encodeColour(page, picture, 300) : encodeColour(page, picture, 300, slices));
    }
    return bundlePages(folder + "/" + name, pages);
}
