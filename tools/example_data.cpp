// Writes the example's game folder and the folder its HTTP file server serves.
// Usage: example_data <game folder> <server folder>
#include "ExampleData.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: example_data <game folder> <server folder>\n");
        return 2;
    }
    if (!exampledata::writeGameFolder(argv[1]) || !exampledata::writeServerFolder(argv[2])) {
        std::fprintf(stderr, "example_data: cannot write into %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    return 0;
}
