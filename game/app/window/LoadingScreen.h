#pragma once
// The loading screen: a full-window canvas with the map's name, the step under way and a
// progress bar, drawn on top of everything while a battle is being put together. The scene
// builder runs in one go, so the front end splits the load into steps of its own (read the map,
// build or read its navigation mesh, build the scene and place the tanks) and draws a frame
// between them. The canvas survives the scene load so it covers the first frames of the battle.
#include <string>

#include "platform/engine/Handle.h"

namespace af {
class Engine;
class ImageView;
class Label;
class Object;
class Renderer;
}

namespace app {

class LoadingScreen {
public:
    static constexpr int SortOrder = 1000;  // above the HUD and its popups

    LoadingScreen(af::Engine& engine, const std::string& title);
    ~LoadingScreen();
    LoadingScreen(const LoadingScreen&) = delete;
    LoadingScreen& operator=(const LoadingScreen&) = delete;

    // Shows `step` with the bar at `fraction` (0..1) and draws a frame at once, outside the
    // engine's frame, so it appears before the slow work that follows.
    void Show(const std::string& step, float fraction, af::Renderer* renderer);
    float Fraction() const { return fraction; }
    const std::string& Step() const { return step; }
    af::Object* Canvas() const { return canvas.Get(); }

private:
    af::Engine& engine;
    af::Handle<af::Object> canvas;
    af::Handle<af::ImageView> fill;
    af::Handle<af::Label> stepLabel;
    std::string step;
    float fraction = 0;
};

} // namespace app
