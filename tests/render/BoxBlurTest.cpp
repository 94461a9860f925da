// The column pass walks rows in order for speed; it must give exactly the pixels of the plain
// pass run down each column.

#include "render/qpainter/BoxBlur.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace jubrix;

namespace {

TEST(BoxBlur, ColumnPassEqualsTheLinePassDownEachColumn) {
    struct Case {
        QRect region;
        int radius;
    };
    // Regions at the image's edges and inside it, radii wider than the region, single rows.
    const Case cases[] = {{{0, 0, 37, 23}, 1},  {{0, 0, 37, 23}, 4},   {{5, 3, 20, 17}, 2},
                          {{5, 3, 20, 17}, 30}, {{36, 0, 1, 23}, 3},   {{0, 22, 37, 1}, 3},
                          {{2, 2, 7, 2}, 1},    {{10, 4, 27, 19}, 11}, {{0, 0, 37, 23}, 0}};
    std::mt19937 random(7);
    for (const Case& c : cases) {
        const int width = 37, height = 23, stride = 41; // padded rows, as images have
        std::vector<quint32> pixels(std::size_t(stride) * height);
        for (quint32& p : pixels) {
            const int a = int(random() % 256);
            p = qRgba(int(random() % (a + 1)), int(random() % (a + 1)), int(random() % (a + 1)), a);
        }
        std::vector<quint32> expected = pixels;
        std::vector<quint32> tmp;
        for (int x = c.region.left(); x <= c.region.right(); ++x)
            boxblur::boxLine(expected.data() + c.region.top() * stride + x, c.region.height(),
                             stride, c.radius, tmp);
        std::vector<int> sums;
        boxblur::boxColumns(pixels.data(), stride, c.region, c.radius, tmp, sums);
        ASSERT_LE(c.region.right(), width - 1);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < stride; ++x)
                ASSERT_EQ(pixels[std::size_t(y) * stride + x],
                          expected[std::size_t(y) * stride + x])
                    << "region " << c.region.x() << "," << c.region.y() << " " << c.region.width()
                    << "x" << c.region.height() << " radius " << c.radius << " at " << x << ","
                    << y;
    }
}

TEST(BoxBlur, TheWindowDividerIsExactForEveryBoxSum) {
    for (int d : {1, 3, 5, 7, 9, 61, 241, 255, 1023, 4095, 4097, 20001}) {
        const boxblur::WindowDivider divide(d);
        for (int n = 0; n <= 255 * d; n += (d > 300 ? 7 : 1))
            ASSERT_EQ(divide(n), n / d) << n << " / " << d;
        EXPECT_EQ(divide(255 * d), 255);
        EXPECT_EQ(divide(255 * d - 1), 254);
    }
}

} // namespace
