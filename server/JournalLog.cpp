/*
 * Recognises a stderr that is the journal's own stream and, only then, replaces the log sink with
 * one that marks each line with its priority.
 */
#include "server/JournalLog.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace relay {

bool IsJournalStream(int fd, const char* journalStream) {
    if (!journalStream || !*journalStream) return false;
    std::uintmax_t device = 0, inode = 0;
    char tail = 0;
    // `tail` catches trailing text: "8:1234" gives 2 conversions and passes, "8:1234x" gives 3 and
    // "8" gives 1.
    if (std::sscanf(journalStream, "%" SCNuMAX ":%" SCNuMAX "%c", &device, &inode, &tail) != 2) return false;
    struct stat s {};
    if (fstat(fd, &s) != 0) return false;
    // The variable can be inherited by a process whose stderr was redirected since, so the
    // descriptor itself must match.
    return static_cast<std::uintmax_t>(s.st_dev) == device && static_cast<std::uintmax_t>(s.st_ino) == inode;
}

std::string JournalLine(af::LogLevel level, std::string_view line) {
    switch (level) {
    case af::LogLevel::Warning: return "<4>warning: " + std::string(line);
    case af::LogLevel::Error: return "<3>error: " + std::string(line);
    case af::LogLevel::Info: break;
    }
    return "<6>" + std::string(line);
}

void UseJournalWhenThere() {
    if (!IsJournalStream(2, std::getenv("JOURNAL_STREAM"))) return;
    af::Log::SetSink([](af::LogLevel level, std::string_view line) {
        // Written in one call with its newline.
        std::string text = JournalLine(level, line) + "\n";
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    });
}

} // namespace relay
