/*
 * Checks how the Windows runtime calls _access, _mkdir and _getpid behave on this POSIX host,
 * using a temporary folder with a read-only file and a folder not yet made. Access modes here are
 * 0 for existence, 4 for read and 2 for write, and each call answers 0 or -1.
 */
#include "HostHarness.h"

#include <direct.h>
#include <io.h>
#include <process.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

TEST(RunTime, AccessTestsExistenceAndMkdirMakesOneFolder) {
    testsupport::TempDir root;
    const std::string file = root.write("file.txt", "x");
    ::chmod(file.c_str(), 0444);
    const std::string folder = root.path() + "made";
    struct Case {
        std::string path;
        int mode;
        int result;
    };
    const Case cases[] = {
        {file, 0, 0},
        {file, 4, 0},
        {root.path() + "missing", 0, -1},
        {folder, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_access(c.path.c_str(), c.mode), c.result) << c.path << " mode " << c.mode;
    // Root may write anything; others may not write a read-only file.
    if (::geteuid() != 0) {
        EXPECT_EQ(_access(file.c_str(), 2), -1) << "read-only file";
    }

    EXPECT_EQ(_mkdir(folder.c_str()), 0);
    EXPECT_EQ(_access(folder.c_str(), 0), 0);
    EXPECT_EQ(_mkdir(folder.c_str()), -1) << "it exists";
    // No parent folder exists here, so nothing is made: _mkdir creates one level only.
    EXPECT_EQ(_mkdir((root.path() + "no/parent").c_str()), -1);
    EXPECT_EQ(_getpid(), static_cast<int>(::getpid()));
}
