/*
 * Builds a fixed grid of triangles once and redraws it unchanged. Create hands out a frame only
 * after Init has compiled the shaders, filled a static vertex buffer and sized the framebuffer.
 * That size is taken once, so resizing the window later does not change how many pixels are drawn.
 */
#include "platform/render/ReferenceFrame.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/render/Window.h"

namespace af {
namespace {

// Positions arrive as clip coordinates with w = 1, so no matrix is needed.
constexpr const char* Vertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aColor;
out vec3 vColor;
void main() {
    vColor = aColor;
    gl_Position = vec4(aPosition, 1.0);
}
)";

constexpr const char* Fragment = R"(
in vec3 vColor;
layout(location = 0) out vec4 outColor;
void main() { outColor = vec4(vColor, 1.0); }
)";

} // namespace

std::unique_ptr<ReferenceFrame> ReferenceFrame::Create(Window& window, int triangles, std::string* error) {
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<ReferenceFrame> frame(new ReferenceFrame(window));
    if (!frame->Init(triangles, error)) return nullptr;
    return frame;
}

ReferenceFrame::~ReferenceFrame() {
    if (vertices) glDeleteBuffers(1, &vertices);
    if (vao) glDeleteVertexArrays(1, &vao);
}

bool ReferenceFrame::Init(int triangles, std::string* error) {
    if (!program.Build(window.IsOpenGlEs(), Vertex, Fragment, error)) return false;
    // Square cells, two triangles each, row by row over the whole window; each cell a shade of green.
    triangles = std::max(triangles, 1);
    // The smallest square grid that holds them all: 1000 triangles need 500 cells, the root is
    // 22.4, so 23 per side. The spare cells at the top stay empty.
    const int cells = static_cast<int>(std::ceil(std::sqrt(triangles / 2.0)));
    std::vector<float> data;
    data.reserve(static_cast<size_t>(triangles) * 3 * 6);
    const auto at = [cells](int k) { return -1 + 2.0f * static_cast<float>(k) / static_cast<float>(cells); };
    for (int t = 0; t < triangles; ++t) {
        // Triangles 2n and 2n + 1 share cell n.
        const int i = (t / 2) % cells, j = (t / 2) / cells;
        const float x0 = at(i), x1 = at(i + 1), y0 = at(j), y1 = at(j + 1);
        // Six shades from 0.35 to 0.60; a step right or up changes the remainder, so neighbouring
        // cells differ.
        const float shade = 0.35f + 0.05f * static_cast<float>((i * 7 + j * 13) % 6);
        const float corners[2][3][2] = {{{x0, y0}, {x1, y0}, {x1, y1}}, {{x0, y0}, {x1, y1}, {x0, y1}}};
        // Position then colour, six floats a vertex, as the attribute pointers below expect.
        for (const auto& c : corners[t % 2]) data.insert(data.end(), {c[0], c[1], 0.5f, shade * 0.8f, shade, shade * 0.5f});
    }
    vertexCount = static_cast<GLsizei>(data.size() / 6);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vertices);
    glBindBuffer(GL_ARRAY_BUFFER, vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);

    // A window that reports a zero side still gets a target one pixel wide or high.
    if (target.Resize(std::max(window.Width(), 1), std::max(window.Height(), 1))) return true;
    if (error) *error = "the driver refused the reference frame's framebuffer";
    return false;
}

void ReferenceFrame::Draw() {
    glBindFramebuffer(GL_FRAMEBUFFER, target.Framebuffer());
    glViewport(0, 0, target.Width(), target.Height());
    glClearColor(0.7f, 0.77f, 0.82f, 1);
    // glClear obeys the depth mask, so writes must be on before it.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    program.Use();
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLES, 0, vertexCount);
    glBindVertexArray(0);
    target.CopyToWindow();
    window.Swap();
}

} // namespace af
