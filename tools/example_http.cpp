// The example's HTTP file server: serves every file under a folder by its relative path on a
// free loopback port, writes its root address into a file, and runs until SIGINT or SIGTERM;
// then lists the requests it answered. Usage: example_http <folder> <address-file>
#include "LoopbackHttpServer.h"
#include "PeerProcess.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: example_http <folder> <address-file>\n");
        return 2;
    }
    examplepeers::blockStopSignals();
    testsupport::LoopbackHttpServer server;
    const std::filesystem::path folder = argv[1];
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        server.serve("/" + entry.path().lexically_relative(folder).generic_string(), bytes.str());
        ++files;
    }
    if (!examplepeers::publish(argv[2], server.root())) {
        std::fprintf(stderr, "http: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("http: serving %zu files of %s at %s\n", files, argv[1], server.root().c_str());
    std::fflush(stdout);
    examplepeers::waitForStop();
    for (const std::string& target : server.requests())
        std::printf("http: requested %s\n", target.c_str());
    return 0;
}
