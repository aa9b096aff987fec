#pragma once
// The windowed front end in a test: a PlaySession drawn offscreen through Mesa at 640x360, a
// scripted fixed step, the frame's pixels to look at, and the devices' events queued as a
// player's would be. A case skips, saying why, where no GL context can be had.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/app/GameRuntime.h"
#include "game/app/window/PlaySession.h"
#include "game/battle/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/input/InputSystem.h"
#include "platform/render/Renderer.h"
#include "platform/ui/WidgetRect.h"

namespace fs = std::filesystem;

struct Rgb {
    int r, g, b;
};

class Pixels {
public:
    explicit Pixels(const af::Renderer& renderer) { data = renderer.ReadPixels(width, height); }
    Rgb At(int x, int y) const {
        const auto* p = &data[(static_cast<size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // Mean colour of a box, clipped to the frame.
    Rgb Mean(af::UiBox box) const {
        long sum[3] = {0, 0, 0}, n = 0;
        ForEach(box, [&](int x, int y) {
            Rgb c = At(x, y);
            sum[0] += c.r, sum[1] += c.g, sum[2] += c.b, ++n;
        });
        if (n == 0) return {0, 0, 0};
        return {static_cast<int>(sum[0] / n), static_cast<int>(sum[1] / n), static_cast<int>(sum[2] / n)};
    }
    // Mean per-pixel difference to another frame inside a box (0..765).
    double Difference(const Pixels& other, af::UiBox box) const {
        double sum = 0;
        long n = 0;
        ForEach(box, [&](int x, int y) {
            Rgb a = At(x, y), b = other.At(x, y);
            sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
            ++n;
        });
        return n ? sum / static_cast<double>(n) : 0;
    }
    template <typename F>
    void ForEach(af::UiBox box, F f) const {
        const int x0 = std::max(0, static_cast<int>(box.x)), y0 = std::max(0, static_cast<int>(box.y));
        const int x1 = std::min(width, static_cast<int>(box.Right())), y1 = std::min(height, static_cast<int>(box.Bottom()));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) f(x, y);
    }
    int width = 0, height = 0;
    std::vector<std::uint8_t> data;
};

class PlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);  // a display of the user's only on request
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        folder = fs::temp_directory_path() /
                 ("af-play-test-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        options.dataFolder = folder;
        options.assetFolder = ARMORFALL_TEST_ASSETS;
        options.seed = 11;
        options.width = 640;
        options.height = 360;
        options.vsync = false;
        options.audio = false;
        options.shadows = app::ShadowChoice::Off;
        options.frames = 1;  // scripted: a fixed step, so a frame number is a moment of the battle
        options.choice.mode = GameMode::Battlefield;
        options.choice.size = BattleFieldType::One;
        options.choice.map = "Steppe";
        std::string error;
        session = app::PlaySession::Open(options, &error);
        // The Xvfb run asks for a context and must get one; elsewhere no GL is a reason to skip.
        if (!session && std::getenv("ARMORFALL_REQUIRE_GL")) FAIL() << "no window with a GL context (" << error << ")";
        if (!session) GTEST_SKIP() << "no window with a GL context here (" << error << ")";
    }
    void TearDown() override {
        session.reset();
        fs::remove_all(folder);
    }
    void StartBattle() {
        std::string error;
        ASSERT_TRUE(session->StartBattle(options.choice, &error)) << error;
        ASSERT_NE(GameManager::instance(session->Runtime().Engine()), nullptr);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) session->Frame();
    }
    af::Engine& Engine() { return session->Runtime().Engine(); }
    void Queue(const af::InputEvent& e) { session->Runtime().Input().Queue(e); }
    void Tap(af::Key key) {
        Queue(af::InputEvent::KeyDown(key));
        Frames(1);
        Queue(af::InputEvent::KeyUp(key));
        Frames(1);
    }
    // A real SDL mouse click at a window point, through the window's event queue.
    static void PushClick(float x, float y, Uint8 button = SDL_BUTTON_LEFT, bool up = true) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = button;
        e.button.state = SDL_PRESSED;
        e.button.x = static_cast<Sint32>(x);
        e.button.y = static_cast<Sint32>(y);
        SDL_PushEvent(&e);
        if (!up) return;
        e.type = SDL_MOUSEBUTTONUP;
        e.button.state = SDL_RELEASED;
        SDL_PushEvent(&e);
    }
    static af::UiBox RectOf(const af::Object& o) { return af::EnsureWidgetRect(const_cast<af::Object&>(o)).ScreenRect(); }
    static af::UiBox Centre(af::UiBox b, float share) {
        return {b.x + b.w * (1 - share) / 2, b.y + b.h * (1 - share) / 2, b.w * share, b.h * share};
    }

    fs::path folder;
    app::PlayOptions options;
    std::unique_ptr<app::PlaySession> session;
};
