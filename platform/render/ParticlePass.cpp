/*
 * Turns live particles into blended quads in two stages. Simulate steps the emitters and leaves a
 * far-to-near, capped list of sprites in `sorted`; Draw expands each sprite into four vertices and
 * sends them all in one indexed call. Draw shows whatever the last Simulate left, so both need the
 * same frame's view, and Init must have succeeded before Draw. The index buffer is rebuilt only
 * when it must grow, while the vertex buffer is refilled by each draw that has sprites.
 */
#include "platform/render/ParticlePass.h"

#include <algorithm>
#include <cstddef>

#include <glm/gtc/type_ptr.hpp>

#include "platform/engine/Engine.h"
#include "platform/render/MeshPass.h"
#include "platform/render/Shaders.h"
#include "platform/visual/ParticleEmitter.h"

namespace af {
namespace {

glm::vec3 G(const Vec3& v) { return {v.x, v.y, v.z}; }

} // namespace

// The names stay zero until Init creates them, so after a failed Init nothing is deleted here.
ParticlePass::~ParticlePass() {
    if (vertexBuffer) glDeleteBuffers(1, &vertexBuffer);
    if (indexBuffer) glDeleteBuffers(1, &indexBuffer);
    if (vao) glDeleteVertexArrays(1, &vao);
}

// A failed build returns before any buffer or vertex array is made. The attribute layout is
// recorded once in the vertex array, so Draw only has to bind that.
bool ParticlePass::Init(bool es, std::string* error) {
    if (!program.Build(es, shaders::ParticleVertex, shaders::ParticleFragment, error)) return false;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vertexBuffer);
    glGenBuffers(1, &indexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, corner)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
    // The vertex array remembers this binding, so it must be made while `vao` is bound and not be
    // undone before `vao` is released.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBindVertexArray(0);
    return true;
}

void ParticlePass::Simulate(Engine& engine, const FrameView& view) {
    sorted.clear();
    for (ParticleEmitter* emitter : engine.FindAll<ParticleEmitter>()) {
        // A disabled emitter is not stepped either: its particles vanish from the picture and do
        // not age here.
        if (!emitter->IsEnabled()) continue;
        const Object& object = emitter->GetObject();
        emitter->Step(view.deltaTime, object.Position(), object.Rotation());
        // World-space particles are already in place; the others are carried along by their
        // object's transform.
        glm::mat4 toWorld = emitter->worldSpace ? glm::mat4(1) : WorldMatrix(object);
        for (const Particle& p : emitter->Particles()) {
            float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
            // The alpha factor below starts at 0.2 at birth and reaches 1 at t = 0.08.
            Rgba c = Mix(emitter->color, emitter->endColor, t);
            // Fade in over the first tenth so bursts do not pop.
            c.a *= std::min(1.0f, t * 10.0f + 0.2f);
            float additive = std::clamp(emitter->additive + (emitter->endAdditive - emitter->additive) * t, 0.0f, 1.0f);
            float half = 0.5f * p.sizeScale * (emitter->size + (emitter->endSize - emitter->size) * t);

            Sprite s;
            s.centre = glm::vec3(toWorld * glm::vec4(G(p.position), 1));
            // The 3x3 part drops the translation, which must not bend a direction.
            glm::vec3 velocity = glm::mat3(toWorld) * G(p.velocity);
            glm::vec3 toCamera = view.cameraPosition - s.centre;
            float speed = glm::length(velocity);
            if (emitter->stretch > 0 && speed > 1e-3f) {
                glm::vec3 along = velocity / speed;
                // Perpendicular to both the flight and the line to the camera, so the streak turns
                // about its own path to show its broad side. A particle flying straight at the
                // camera gives a cross product near zero, hence the fallback to the camera's
                // right.
                glm::vec3 across = glm::cross(along, toCamera);
                float acrossLength = glm::length(across);
                across = acrossLength > 1e-5f ? across / acrossLength : view.cameraRight;
                s.axisA = across * half;
                // Half the size plus half the distance covered in `stretch` seconds: half 0.1,
                // speed 10 and stretch 0.05 give 0.35, a streak 0.7 long and 0.2 wide.
                s.axisB = along * (half + 0.5f * speed * emitter->stretch);
            } else {
                s.axisA = view.cameraRight * half;
                s.axisB = view.cameraUp * half;
            }
            float a = std::clamp(c.a, 0.0f, 1.0f);
            // Colour is premultiplied, and `additive` lowers only the alpha, which decides how
            // much background is removed. With a = 0.5, additive 0 stores alpha 0.5 for ordinary
            // blending; additive 1 stores alpha 0, so the same colour is added to an untouched
            // background.
            s.color = {c.r * a, c.g * a, c.b * a, a * (1 - additive)};
            // The squared distance sorts the same as the distance and needs no root.
            s.depth = glm::dot(toCamera, toCamera);
            // The dot product is the distance ahead of the camera; a sprite is dropped once its
            // centre lies `half` or more behind it.
            if (glm::dot(-toCamera, view.cameraForward) > -half) sorted.push_back(s);
        }
    }
    // Blending needs the far sprites first. It also puts the nearest at the end, so the trim below
    // can cut from the front.
    std::sort(sorted.begin(), sorted.end(), [](const Sprite& a, const Sprite& b) { return a.depth > b.depth; });
    // Too many: keep the nearest, which matter most on screen.
    if (sorted.size() > static_cast<size_t>(std::max(maxDrawn, 0)))
        sorted.erase(sorted.begin(), sorted.end() - std::max(maxDrawn, 0));
}

void ParticlePass::Draw(const FrameView& view) {
    if (sorted.empty()) return;
    vertices.clear();
    vertices.reserve(sorted.size() * 4);
    static constexpr float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const Sprite& s : sorted)
        for (const auto& k : corners) {
            glm::vec3 p = s.centre + s.axisA * k[0] + s.axisB * k[1];
            vertices.push_back({{p.x, p.y, p.z}, {k[0], k[1]}, {s.color.r, s.color.g, s.color.b, s.color.a}});
        }

    glBindVertexArray(vao);
    // The index pattern does not depend on the sprites, so it is uploaded only on growth, at least
    // doubling: capacity 1000 and 1200 sprites give 2000 quads. `vao` must already be bound, since
    // the upload goes to its element buffer.
    if (sorted.size() > indexCapacity) {
        indexCapacity = std::max(sorted.size(), indexCapacity * 2);
        std::vector<GLuint> indices;
        indices.reserve(indexCapacity * 6);
        // Two triangles share the diagonal from corner 0 to corner 2; quad 2 yields 8, 9, 10, 8,
        // 10, 11.
        for (GLuint q = 0; q < indexCapacity; ++q)
            for (GLuint i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(q * 4 + i);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)), indices.data(),
                     GL_STATIC_DRAW);
    }
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STREAM_DRAW);

    program.Use();
    glUniformMatrix4fv(program.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(view.viewProjection));
    glUniform3fv(program.Uniform("uCameraPosition"), 1, glm::value_ptr(view.cameraPosition));
    glUniform3fv(program.Uniform("uFogColor"), 1, glm::value_ptr(view.fogColor));
    glUniform1f(program.Uniform("uFogDensity"), view.fogDensity);
    glEnable(GL_DEPTH_TEST);
    // Opaque meshes still hide particles through the depth test, but particles write no depth, so
    // overlapping quads do not cut holes in each other.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sorted.size() * 6), GL_UNSIGNED_INT, nullptr);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

} // namespace af
