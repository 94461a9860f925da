// The box passes keep running sums for speed; they must give exactly the plain average of the
// window (cut at the ends of the line, divided by the whole window and truncated).

#include "render/qpainter/BoxBlur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace jubrix;

namespace {

// The average over the window straight from its definition, along `count` pixels `step` apart.
std::vector<quint32> plainBox(const std::vector<quint32>& in, int first, int count, int step,
                              int radius) {
    std::vector<quint32> out = in;
    if (count <= 1)
        return out; // a single pixel has nothing to blur with
    const int window = 2 * radius + 1;
    for (int i = 0; i < count; ++i) {
        int sum[4] = {};
        for (int j = std::max(0, i - radius); j <= std::min(count - 1, i + radius); ++j) {
            const quint32 p = in[std::size_t(first + j * step)];
            sum[0] += qAlpha(p);
            sum[1] += qRed(p);
            sum[2] += qGreen(p);
            sum[3] += qBlue(p);
        }
        out[std::size_t(first + i * step)] =
            qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
    }
    return out;
}

std::vector<quint32> randomPremultiplied(std::size_t n, std::mt19937& random) {
    std::vector<quint32> pixels(n);
    for (quint32& p : pixels) {
        const int a = int(random() % 256);
        p = qRgba(int(random() % (a + 1)), int(random() % (a + 1)), int(random() % (a + 1)), a);
    }
    return pixels;
}

TEST(BoxBlur, LinePassIsThePlainWindowAverage) {
    std::mt19937 random(3);
    // Lines shorter than, as long as and longer than the window; a pixel stride like a column's.
    for (int count : {2, 3, 5, 8, 13, 40})
        for (int radius : {1, 2, 3, 6, 19, 25})
            for (int step : {1, 3}) {
                const std::vector<quint32> in =
                    randomPremultiplied(std::size_t(count * step), random);
                const std::vector<quint32> expected = plainBox(in, 0, count, step, radius);
                std::vector<quint32> pixels = in, tmp;
                boxblur::boxLine(pixels.data(), count, step, radius, tmp);
                ASSERT_EQ(pixels, expected) << count << " pixels, radius " << radius;
            }
}

TEST(BoxBlur, ColumnPassIsThePlainAverageDownEachColumn) {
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
        if (c.radius > 0)
            for (int x = c.region.left(); x <= c.region.right(); ++x)
                expected = plainBox(expected, c.region.top() * stride + x, c.region.height(),
                                    stride, c.radius);
        std::vector<quint32> tmp;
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
