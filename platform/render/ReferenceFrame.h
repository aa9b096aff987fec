#pragma once
// The floor a frame's cost is measured against: a given number of flat-coloured triangles in a
// grid over the whole window, drawn in one call with the plainest shaders into a framebuffer
// like the renderer's and copied to the window the same way. No culling, no levels of detail,
// no sky, no lighting, no interface: what GL itself costs for that many triangles over that many
// pixels. The frame benchmark runs it beside the game's frame, in the same process.
#include <epoxy/gl.h>

#include <memory>
#include <string>

#include "platform/render/FrameTarget.h"
#include "platform/render/GlProgram.h"

namespace af {

class Window;

class ReferenceFrame {
public:
    // Null, with the reason, when the shaders do not build.
    static std::unique_ptr<ReferenceFrame> Create(Window& window, int triangles, std::string* error);
    ~ReferenceFrame();
    ReferenceFrame(const ReferenceFrame&) = delete;
    ReferenceFrame& operator=(const ReferenceFrame&) = delete;

    void Draw();  // one frame, swapped to the window
    int Triangles() const { return vertexCount / 3; }

private:
    explicit ReferenceFrame(Window& window) : window(window) {}
    bool Init(int triangles, std::string* error);

    Window& window;
    GlProgram program;
    GLuint vao = 0;
    GLuint vertices = 0;
    GLsizei vertexCount = 0;
    FrameTarget target;
};

} // namespace af
