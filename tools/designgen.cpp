// Writes the seed inputs of the design-file fuzz target: a byte fixture of
// every stored layout the reader knows, the two refused ones, and a design
// built in code and saved by the program.
//
//   designgen DIRECTORY
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/design_file.h"
#include "support/core/design_fixtures.h"
#include "support/electronic/block_designs.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: designgen DIRECTORY\n");
        return 2;
    }
    int written = 0;
    std::vector<NamedDesignFile> seeds = DesignFileSeeds();
    // A control block with contents, rails and a panel copy.
    seeds.push_back({"control-block", SaveDesignToBytes(*BuildBlockPotentiometerDesign())});
    for (const NamedDesignFile& seed : seeds) {
        std::string path = std::string(argv[1]) + "/" + seed.name + ".wzn";
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.bytes.data()), static_cast<std::streamsize>(seed.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "designgen: cannot write %s\n", path.c_str());
            return 1;
        }
        ++written;
    }
    std::printf("designgen: %d designs written\n", written);
    return 0;
}
