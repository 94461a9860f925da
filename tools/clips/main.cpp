// jubrix-clipgen DIR [NAME...]: writes the character clips as DIR/<name>.json (all of them
// when no names are given). Output depends only on this program, so rebuilding it is the only
// reason to run it again.

#include "Clips.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: jubrix-clipgen DIR [NAME...]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::vector<clips::Clip (*)()> makers = {clips::sleighSanta, clips::orangeCat,
                                                   clips::tuxedoCat, clips::hangingSanta};
    int written = 0;
    for (auto make : makers) {
        const clips::Clip clip = make();
        bool wanted = argc == 2;
        for (int i = 2; i < argc; ++i)
            wanted = wanted || clip.name == argv[i];
        if (!wanted)
            continue;
        const std::string path = dir + "/" + clip.name + ".json";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        const std::string text = clip.json();
        if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() ||
            std::fclose(f) != 0) {
            std::fprintf(stderr, "jubrix-clipgen: cannot write %s\n", path.c_str());
            return 1;
        }
        ++written;
    }
    return written > 0 ? 0 : 1;
}
