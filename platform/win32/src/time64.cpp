/*
 * Supplies _time64 from a replaceable clock. A mutex guards the source, and the source runs under
 * that lock, so a source must not call back into _time64 or setTime64Source.
 */
#include <windows.h>

#include <ctime>
#include <mutex>

namespace {
std::mutex s_mutex;
std::function<int64_t()> s_source;
} // namespace

__time64_t _time64(__time64_t* destTime) {
    __time64_t now;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        now = s_source ? s_source() : static_cast<__time64_t>(std::time(nullptr));
    }
    if (destTime != nullptr)
        *destTime = now;
    return now;
}

namespace win32 {
void setTime64Source(std::function<int64_t()> source) {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_source = std::move(source);
}
} // namespace win32
