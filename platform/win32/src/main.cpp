#include <windows.h>

#include <csignal>
#include <cstdio>

// The process entry of the Windows build is wWinMain; reach it the same way here.
int main() {
    // What scripts write with io.write arrives line by line, in step with the log on standard
    // error, and is not lost when the client is killed, also when standard output is a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // A reader of standard output that goes away (a pipe into a program that ended) must not end
    // the game: the write fails and the scripts go on.
    std::signal(SIGPIPE, SIG_IGN);
    return wWinMain(nullptr, nullptr, nullptr, 1);
}
