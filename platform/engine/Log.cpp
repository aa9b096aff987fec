#include "Log.h"

#include <cstdio>
#include <mutex>

namespace af {
namespace {
std::mutex sinkMutex;
Log::Sink sink;
LogLevel minimumLevel = LogLevel::Info;

const char* Prefix(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "";
    case LogLevel::Warning: return "warning: ";
    case LogLevel::Error: return "error: ";
    }
    return "";
}
} // namespace

void Log::Info(std::string_view line) { Write(LogLevel::Info, line); }
void Log::Warning(std::string_view line) { Write(LogLevel::Warning, line); }
void Log::Error(std::string_view line) { Write(LogLevel::Error, line); }

void Log::Write(LogLevel level, std::string_view line) {
    std::lock_guard lock(sinkMutex);
    if (sink) {
        sink(level, line);
        return;
    }
    if (level < minimumLevel) return;
    std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(line.size()), line.data());
}

Log::Sink Log::SetSink(Sink newSink) {
    std::lock_guard lock(sinkMutex);
    Sink old = std::move(sink);
    sink = std::move(newSink);
    return old;
}

void Log::SetMinimumLevel(LogLevel level) {
    std::lock_guard lock(sinkMutex);
    minimumLevel = level;
}

LogCapture::LogCapture() {
    previous = Log::SetSink([this](LogLevel, std::string_view line) { lines.emplace_back(line); });
}

LogCapture::~LogCapture() { Log::SetSink(std::move(previous)); }

bool LogCapture::Contains(std::string_view fragment) const {
    for (const auto& line : lines)
        if (line.find(fragment) != std::string::npos) return true;
    return false;
}

} // namespace af
