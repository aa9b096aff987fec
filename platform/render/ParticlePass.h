#pragma once
// Steps every ParticleEmitter by the frame's time and draws the particles as camera-facing
// quads, sorted far to near. Rain and splinters are stretched along their velocity.
#include <epoxy/gl.h>

#include <string>
#include <vector>

#include "platform/render/FrameView.h"
#include "platform/render/GlProgram.h"

namespace af {

class Engine;

class ParticlePass {
public:
    ParticlePass() = default;
    ~ParticlePass();
    ParticlePass(const ParticlePass&) = delete;
    ParticlePass& operator=(const ParticlePass&) = delete;

    bool Init(bool es, std::string* error);
    void Simulate(Engine& engine, const FrameView& view);
    void Draw(const FrameView& view);
    int ParticleCount() const { return static_cast<int>(sorted.size()); }
    int maxDrawn = 20000;

private:
    struct Vertex {
        float position[3];
        float corner[2];
        float color[4];
    };
    struct Sprite {
        glm::vec3 centre;
        glm::vec3 axisA;  // half extents on screen-facing axes
        glm::vec3 axisB;
        glm::vec4 color;  // premultiplied
        float depth;
    };

    GlProgram program;
    GLuint vao = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    size_t indexCapacity = 0;  // in quads
    std::vector<Sprite> sorted;
    std::vector<Vertex> vertices;
};

} // namespace af
