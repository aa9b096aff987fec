#pragma once
// The one logging facade. Lines go to stderr by default, as plain text (the labels' markup,
// <b>…</b> and <color=…>…</color>, is taken out there); a sink, such as a test's capture, gets
// each line as written.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace af {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    static void Info(std::string_view line);
    static void Warning(std::string_view line);
    static void Error(std::string_view line);
    static void Write(LogLevel level, std::string_view line);

    // A sink receives every line; returns the previous one. Pass nullptr to restore stderr.
    using Sink = std::function<void(LogLevel, std::string_view)>;
    static Sink SetSink(Sink sink);
    // Lines below this level are dropped (headless tools quieten the game this way).
    static void SetMinimumLevel(LogLevel level);

    // `line` without the labels' tags; anything else that looks like a tag stays.
    static std::string PlainText(std::string_view line);
};

// Collects every log line while it lives; restores the previous sink when it goes.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& Lines() const { return lines; }
    bool Contains(std::string_view fragment) const;
    void Clear() { lines.clear(); }

private:
    std::vector<std::string> lines;
    Log::Sink previous;
};

} // namespace af
