#include <windows.h>

// The process entry of the Windows build is wWinMain; reach it the same way here.
int main() {
    return wWinMain(nullptr, nullptr, nullptr, 1);
}
