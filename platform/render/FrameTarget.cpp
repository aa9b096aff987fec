/*
 * Owns an off-screen framebuffer with colour and depth storage and copies its colour to the
 * window. Resize creates the GL names on first use, so it has to run before there is anything to
 * copy. Resize, the copy and the destructor issue GL calls and need the context to be current.
 */
#include "platform/render/FrameTarget.h"

#include <string>

#include "platform/engine/Log.h"

namespace af {

FrameTarget::~FrameTarget() {
    if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
    if (color) glDeleteRenderbuffers(1, &color);
    if (depth) glDeleteRenderbuffers(1, &depth);
}

bool FrameTarget::Resize(int w, int h) {
    if (framebuffer && w == width && h == height) return true;
    if (!framebuffer) {
        glGenFramebuffers(1, &framebuffer);
        glGenRenderbuffers(1, &color);
        glGenRenderbuffers(1, &depth);
    }
    // Later sizes give the same names new storage, so the framebuffer's name stays the same across
    // resizes.
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    width = w;
    height = h;
    if (!complete) Log::Error("render: the driver refused a " + std::to_string(w) + "x" + std::to_string(h) + " frame");
    return complete;
}

void FrameTarget::CopyToWindow() const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Source and target rectangles are equal, so nothing is scaled.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

} // namespace af
