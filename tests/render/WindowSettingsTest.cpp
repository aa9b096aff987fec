/*
 * Feeds command lines to the window settings and checks which values are taken over, which are
 * ignored and which are refused with an error.
 */
#include <gtest/gtest.h>

#include "platform/render/Window.h"

namespace {

// Puts a program name in front, as in a real argv, so the tests list just the arguments.
bool Read(af::WindowSettings& s, std::vector<const char*> args, std::string* error) {
    args.insert(args.begin(), "armorfall");
    return s.ReadArguments(static_cast<int>(args.size()), args.data(), error);
}

TEST(WindowSettings, ReadsSizeInBothSpellingsAndLeavesOthersAlone) {
    af::WindowSettings s;
    std::string error;
    ASSERT_TRUE(Read(s, {"sim", "--width", "800", "--seed", "3", "--height=600", "--no-vsync"}, &error)) << error;
    EXPECT_EQ(s.width, 800);
    EXPECT_EQ(s.height, 600);
    EXPECT_FALSE(s.vsync);
}

TEST(WindowSettings, RefusesSizesThatAreNotPixels) {
    for (std::vector<const char*> bad : {std::vector<const char*>{"--width", "wide"}, {"--height", "10"},
                                         {"--width=1e3"}, {"--height", "-720"}, {"--width"}}) {
        af::WindowSettings s;
        std::string error;
        EXPECT_FALSE(Read(s, bad, &error)) << bad[0];
        // Seven characters cover "--width" and cut off "=1e3"; "--height" is compared as
        // "--heigh".
        EXPECT_NE(error.find(std::string(bad[0]).substr(0, 7)), std::string::npos) << error;
        // A refused command line leaves the default width.
        EXPECT_EQ(s.width, 1280);
    }
}

} // namespace
