/*
 * Computes each pixel from its position and the size alone, so equal sizes give identical bytes.
 */
#include "tests/tools/picture.h"

Picture colourPicture(int width, int height)
{
    Picture picture{width, height, {}};
    picture.rgb.reserve(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Tiles are 16 by 12: x 32, y 36 gives 2 + 3 = 5, a stripe.
            bool stripe = (x / 16 + y / 12) % 5 == 0;
            picture.rgb.push_back(static_cast<uint8_t>(x * 255 / width));
            picture.rgb.push_back(static_cast<uint8_t>(stripe ? 20 : y * 255 / height));
            picture.rgb.push_back(static_cast<uint8_t>((x ^ y) & 0xFF));
        }
    }
    return picture;
}
