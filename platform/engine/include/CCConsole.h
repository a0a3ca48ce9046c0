#pragma once

#include <functional>
#include <string>

namespace cocos2d {

// The engine's log function: printf format, one line per call.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where formatted log lines go; the default writes them to stderr. An empty sink restores it.
using LogSink = std::function<void(const std::string& line)>;
void setLogSink(LogSink sink);

} // namespace cocos2d

#define CCLOG(...) cocos2d::log(__VA_ARGS__)
