#pragma once
// The one set of memory caches the program keeps between frames: decoded images, lettering
// textures, toy sprite sheets and pile layouts, vector clips, the raster layers of the frame
// canvases and decoded sound. Each cache is a `BoundedCache` (or a pool) with a byte budget from
// this table and registers itself here, so that the program can report what it holds and drop what
// a finished run no longer needs.

#include <QMutex>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace jubrix {

struct CacheBudgets {
    static constexpr std::int64_t MiB = 1024 * 1024;
    std::int64_t images = 64 * MiB;
    std::int64_t vectorImages = 128 * MiB; // rasterised SVG: a 4K scene's landscape and clouds
    std::int64_t lettering = 96 * MiB;
    std::int64_t sprites = 64 * MiB;
    std::int64_t clips = 64 * MiB; // a clip player's rendered loop
    std::int64_t layers = 96 * MiB;
    // The resting pictures of piles and confetti banks: a milestone stage keeps four, which at
    // 3840x2160 (with their margins) take about 135 MiB.
    std::int64_t resting = 144 * MiB;
    std::int64_t stills = 64 * MiB;       // still content kept with its filters applied (a plaque)
    std::int64_t greyImages = 4 * MiB;    // grey copies of small artwork samples (ribbons)
    std::int64_t shrunkImages = 48 * MiB; // smaller copies of images drawn shrunk (coins, cut-outs)
    std::int64_t drawnTiles = 1 * MiB;    // where pictures drawn from clear hold anything
    std::int64_t sound = 192 * MiB;
    // Each resting piece of a fading pile as it samples: the revenue stage's cash pile takes
    // about 27 MiB at 1920x1080 and 110 MiB at 3840x2160.
    std::int64_t stamps = 128 * MiB;
};

namespace RenderCaches {

inline constexpr CacheBudgets budgets{};

struct Entry {
    QString name;
    std::int64_t budget = 0;
    std::function<std::int64_t()> cost; // bytes held now
    std::function<void()> trim;         // drops what a finished run no longer needs
};

// Registers a cache and returns its handle; caches that live as long as the program never remove
// theirs, per-object caches (a canvas's layers, an audio engine's sounds) do when they go.
int add(Entry entry);
void remove(int handle);

// Registers a cache of pictures kept in `slots` (values with an `image`) under `mutex`: it costs
// the pictures' bytes, and a trim empties every slot.
template <class Slots>
int addPictures(const QString& name, std::int64_t budget, QMutex& mutex, Slots& slots) {
    return add({name, budget,
                [&mutex, &slots] {
                    QMutexLocker lock(&mutex);
                    std::int64_t sum = 0;
                    for (const auto& p : slots)
                        sum += std::int64_t(p.image.bytesPerLine()) * p.image.height();
                    return sum;
                },
                [&mutex, &slots] {
                    QMutexLocker lock(&mutex);
                    for (auto& p : slots)
                        p = {};
                }});
}
// Every kind of cache registered, with the bytes its caches hold now.
struct Report {
    QString name;
    std::int64_t budget = 0;
    std::int64_t cost = 0;
};
std::vector<Report> report();
std::int64_t totalBudget();
std::int64_t totalCost();
// Empties every registered cache; the controller calls it when a run ends.
void trim();

} // namespace RenderCaches

} // namespace jubrix
