#pragma once
// Log lines for the systemd journal. Under systemd the relay's stderr is a stream to the
// journal (named by $JOURNAL_STREAM); there each line starts with its syslog priority ("<6>",
// "<4>", "<3>") so `journalctl -p warning` finds the warnings. armorfall-relay's main installs
// it; anywhere else the lines stay as they are.
#include <string>
#include <string_view>

#include "platform/engine/Log.h"

namespace relay {

// True when `fd` is the stream $JOURNAL_STREAM ("DEVICE:INODE") names.
bool IsJournalStream(int fd, const char* journalStream);
// "<6>text" for info, "<4>warning: text", "<3>error: text".
std::string JournalLine(af::LogLevel level, std::string_view line);
// Sends every log line to stderr in the journal's form when stderr is the journal.
void UseJournalWhenThere();

} // namespace relay
