/*
 * Formats printf-style messages and passes each line to the installed sink, or writes it to stderr
 * with a newline added when it lacks one. A mutex guards the sink, so setLogSink and log may run
 * on different threads.
 */
#include "CCConsole.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace cocos2d {

namespace {
std::mutex s_sinkMutex;
LogSink s_sink;
} // namespace

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // A first pass with a null buffer measures the text; it uses the copy because a va_list is
    // used up once read.
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(line.data(), line.size() + 1, format, args);
    va_end(args);

    std::lock_guard<std::mutex> lock(s_sinkMutex);
    if (s_sink) {
        s_sink(line);
        return;
    }
    std::fputs(line.c_str(), stderr);
    if (line.empty() || line.back() != '\n')
        std::fputc('\n', stderr);
}

void setLogSink(LogSink sink) {
    std::lock_guard<std::mutex> lock(s_sinkMutex);
    s_sink = std::move(sink);
}

} // namespace cocos2d
