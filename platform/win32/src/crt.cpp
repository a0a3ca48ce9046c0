/*
 * Maps three C run-time calls onto POSIX, each returning 0 on success and -1 otherwise.
 */
#include <direct.h>
#include <io.h>
#include <process.h>

#include <sys/stat.h>
#include <unistd.h>

int _access(const char* path, int mode) {
    // The run-time's modes are POSIX's: 2 write, 4 read.
    return ::access(path, mode & (R_OK | W_OK)) == 0 ? 0 : -1;
}

int _mkdir(const char* dirname) {
    // The 0755 permissions are further narrowed by the process umask.
    return ::mkdir(dirname, 0755) == 0 ? 0 : -1;
}

int _getpid() {
    return static_cast<int>(::getpid());
}
