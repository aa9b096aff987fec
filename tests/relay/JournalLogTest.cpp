/*
 * Checks how relay log lines are marked for the system journal, and how a descriptor is recognised
 * as the journal's stream.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "server/JournalLog.h"

TEST(JournalLog, LinesCarryTheirSyslogPriority) {
    // The number is the syslog severity: 6 informational, 4 warning, 3 error. Only the latter two
    // also get a word before the text.
    EXPECT_EQ(relay::JournalLine(af::LogLevel::Info, "relay: listening on 0.0.0.0:5055"),
              "<6>relay: listening on 0.0.0.0:5055");
    EXPECT_EQ(relay::JournalLine(af::LogLevel::Warning, "relay: peer flooded"), "<4>warning: relay: peer flooded");
    EXPECT_EQ(relay::JournalLine(af::LogLevel::Error, "relay: cannot bind"), "<3>error: relay: cannot bind");
}

TEST(JournalLog, OnlyTheStreamTheVariableNamesIsTheJournal) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // A pipe stands in for the journal's stream. The variable names a stream as device:inode, so
    // the expected text is built from fstat.
    struct stat s {};
    ASSERT_EQ(fstat(fds[1], &s), 0);
    const std::string mine = std::to_string(s.st_dev) + ":" + std::to_string(s.st_ino);
    const std::string otherInode = std::to_string(s.st_dev) + ":" + std::to_string(s.st_ino + 1);
    EXPECT_TRUE(relay::IsJournalStream(fds[1], mine.c_str()));
    EXPECT_FALSE(relay::IsJournalStream(fds[1], otherInode.c_str()));
    EXPECT_FALSE(relay::IsJournalStream(fds[1], (mine + "x").c_str()));
    EXPECT_FALSE(relay::IsJournalStream(fds[1], ""));
    EXPECT_FALSE(relay::IsJournalStream(fds[1], nullptr));
    EXPECT_FALSE(relay::IsJournalStream(fds[1], "journal"));
    close(fds[0]);
    close(fds[1]);
    // `mine` still has the right form, but the descriptor can no longer be looked up, so the
    // answer must be no.
    EXPECT_FALSE(relay::IsJournalStream(fds[1], mine.c_str())) << "a closed descriptor";
}
