/*
 * Each line passes through Log::Write, which under one mutex either hands it to the installed
 * sink, markup intact, or strips its tags and prints it to stderr with a level prefix. The minimum
 * level is consulted on the stderr path alone. LogCapture swaps its own sink in on construction
 * and puts the earlier one back on destruction, so captures nest like a stack.
 */
#include "Log.h"

#include <cstdio>
#include <mutex>
#include <string>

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
// The tag starting at `at` if it is one of the labels' own, else 0; its length otherwise.
size_t LabelTagLength(std::string_view line, size_t at) {
    for (std::string_view tag : {"<b>", "</b>", "</color>"})
        if (line.substr(at, tag.size()) == tag) return tag.size();
    constexpr std::string_view colour = "<color=";
    if (line.substr(at, colour.size()) != colour) return 0;
    const size_t close = line.find('>', at);
    const size_t valueStart = at + colour.size();
    // An empty value, or one holding '<' or a space, is ordinary text. For "<color=red>" at 0,
    // valueStart is 7 and close is 10, so the length is 11.
    if (close == std::string_view::npos || close == valueStart) return 0;
    if (line.substr(valueStart, close - valueStart).find_first_of("< ") != std::string_view::npos) return 0;
    return close + 1 - at;
}

} // namespace

std::string Log::PlainText(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (size_t i = 0; i < line.size();) {
        const size_t tag = line[i] == '<' ? LabelTagLength(line, i) : 0;
        if (tag > 0) {
            i += tag;
        } else {
            out.push_back(line[i]);
            ++i;
        }
    }
    return out;
}

void Log::Info(std::string_view line) { Write(LogLevel::Info, line); }
void Log::Warning(std::string_view line) { Write(LogLevel::Warning, line); }
void Log::Error(std::string_view line) { Write(LogLevel::Error, line); }

void Log::Write(LogLevel level, std::string_view line) {
    std::lock_guard lock(sinkMutex);
    if (sink) {
        // The lock is still held here and is not recursive, so a sink must not log or change the
        // sink itself.
        sink(level, line);
        return;
    }
    if (level < minimumLevel) return;
    const std::string plain = PlainText(line);
    std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(plain.size()), plain.data());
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

// Captures must end in reverse order of creation, or this puts back a lambda whose capture is
// gone.
LogCapture::~LogCapture() { Log::SetSink(std::move(previous)); }

bool LogCapture::Contains(std::string_view fragment) const {
    for (const auto& line : lines)
        if (line.find(fragment) != std::string::npos) return true;
    return false;
}

} // namespace af
