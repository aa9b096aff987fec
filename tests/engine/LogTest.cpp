// The terminal sink prints plain text: the labels' markup stays in the line the UI gets.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "platform/engine/Log.h"

namespace {

// What Log writes to stderr while `write` runs.
template <typename F>
std::string Stderr(F write) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("af-log-test-" + std::to_string(::getpid()));
    // Text buffered earlier must reach the real stderr before descriptor 2 is redirected, or it
    // would end up in the file.
    std::fflush(stderr);
    // Keeps a second descriptor for the original stderr, so it can be put back afterwards.
    const int saved = ::dup(2);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
    write();
    // Flushed while descriptor 2 still points at the file; later, buffered text would go to the
    // terminal and be missing from the result.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::ifstream in(file);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::filesystem::remove(file);
    return text;
}

} // namespace

TEST(Log, TheTerminalGetsNoMarkup) {
    const std::string out = Stderr([] {
        af::Log::Info("<b>File saved at: </b>/tmp/x.dat");
        af::Log::Error("<color=#ff0000>red</color> and <color=\"yellow\">yellow</color>");
    });
    // Errors get a prefix and info lines do not; each ends with a line break.
    EXPECT_EQ(out, "File saved at: /tmp/x.dat\nerror: red and yellow\n");
}

TEST(Log, PlainTextDropsOnlyTheLabelsTags) {
    struct Case {
        const char* line;
        const char* plain;
    };
    // Tags are judged one at a time: `<color=>` has no value and stays, yet its closing tag is
    // still dropped.
    const Case cases[] = {
        {"<b>bold</b> text", "bold text"},
        {"<color=#f00>a</color><color=red>b</color>", "ab"},
        {"a < b and c > d", "a < b and c > d"},
        {"<none> and <i>x</i>", "<none> and <i>x</i>"},  // not ours: as written
        {"<color=>empty</color>", "<color=>empty"},
        {"unclosed <b", "unclosed <b"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(af::Log::PlainText(c.line), c.plain) << c.line;
}

TEST(Log, ACaptureKeepsTheLineAsWritten) {
    // Unlike the terminal, a capture receives the markup, so tests comparing captured lines must
    // include the tags.
    af::LogCapture capture;
    af::Log::Info("<b>Load File:</b> x");
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0], "<b>Load File:</b> x");
}
