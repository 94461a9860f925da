// jubrix-turntables: renders the toy sprite sheets.
//
//   jubrix-turntables SHEET OUT.webp [--cell N] [--threads N] [--preview OUT.png]
//   jubrix-turntables --list
//
// Each sheet is rendered on its own, so the build re-runs only the sheets whose model changed.
#include "ImageIO.h"
#include "Render.h"
#include "Toys.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace turntables {

const Toy* const* allToys(int& count) {
    static const Toy* const toys[] = {
        &likeButton,     &jellyHeart,    &goldBalloon,  &ribbonGift, &plushRoseBunny,
        &plushLilacBear, &plushMintDino, &lincolnPenny, &ivorySkull, &frostCube,
        &redCapsule,     &followTile,    &cashBundle,   &spruceTree};
    count = static_cast<int>(sizeof toys / sizeof toys[0]);
    return toys;
}

// Cell sizes: the eight-column sheets hold 32 frames of toys a pile draws about 250 pixels wide
// on a 1080-line screen; the four-column sheets hold 8 frames of toys the piles draw up to 1.65
// times larger, so they get twice the cell. Both kinds of sheet come out 2048 x 1024.
int defaultCell(const Toy& toy) {
    return toy.columns == 8 ? 256 : 512;
}

} // namespace turntables

int main(int argc, char** argv) {
    using namespace turntables;
    int count = 0;
    const Toy* const* toys = allToys(count);
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (int i = 0; i < count; ++i)
            std::printf("%s\n", toys[i]->name);
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SHEET OUT.webp [--cell N] [--threads N] [--preview PNG]\n",
                     argv[0]);
        return 2;
    }
    const Toy* toy = nullptr;
    for (int i = 0; i < count; ++i)
        if (std::strcmp(toys[i]->name, argv[1]) == 0)
            toy = toys[i];
    if (!toy) {
        std::fprintf(stderr, "unknown sheet: %s\n", argv[1]);
        return 2;
    }
    int cell = defaultCell(*toy), threads = 2;
    std::string preview;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--cell") == 0)
            cell = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--threads") == 0)
            threads = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--preview") == 0)
            preview = argv[i + 1];
        else {
            std::fprintf(stderr, "unknown option: %s\n", argv[i]);
            return 2;
        }
    }
    if (cell < 8 || cell > 2048 || threads < 1 || threads > 64) {
        std::fprintf(stderr, "cell must be 8..2048 and threads 1..64\n");
        return 2;
    }
    Image img = renderSheet(*toy, cell, threads);
    if (!writeWebp(img, argv[2])) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    if (!preview.empty() && !writePreviewPng(img, preview)) {
        std::fprintf(stderr, "cannot write %s\n", preview.c_str());
        return 1;
    }
    return 0;
}
