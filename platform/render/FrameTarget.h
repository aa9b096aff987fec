#pragma once
// A framebuffer of our own with a colour and a depth renderbuffer, and its copy onto the window.
// The renderer draws every frame into one (so a screenshot can read the last frame whatever the
// window system did with its buffer), and the benchmark's reference frame does the same.
#include <epoxy/gl.h>

namespace af {

class FrameTarget {
public:
    FrameTarget() = default;
    ~FrameTarget();
    FrameTarget(const FrameTarget&) = delete;
    FrameTarget& operator=(const FrameTarget&) = delete;

    // Makes the buffers this size (nothing to do when they are). False, logged, when the driver
    // refuses it.
    bool Resize(int width, int height);
    GLuint Framebuffer() const { return framebuffer; }
    int Width() const { return width; }
    int Height() const { return height; }
    // Copies the colour to the window's framebuffer, pixel for pixel; leaves no framebuffer bound.
    void CopyToWindow() const;

private:
    GLuint framebuffer = 0;
    GLuint color = 0;
    GLuint depth = 0;
    int width = 0;
    int height = 0;
};

} // namespace af
