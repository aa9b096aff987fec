#pragma once
// What every pass of a frame needs to know about the camera and the light, in GL's terms.
#include <glm/glm.hpp>

namespace af {

struct FrameView {
    int width = 1;
    int height = 1;
    glm::mat4 view{1};
    glm::mat4 projection{1};
    glm::mat4 viewProjection{1};
    glm::vec3 cameraPosition{0};
    glm::vec3 cameraForward{0, 0, 1};
    glm::vec3 cameraRight{1, 0, 0};
    glm::vec3 cameraUp{0, 1, 0};
    glm::vec3 zenithColor{0.36f, 0.55f, 0.78f};
    glm::vec3 fogColor{0.7f, 0.77f, 0.82f};
    float fogDensity = 0;
    float farPlane = 1000;
    glm::vec3 toSun{0.45f, 0.8f, -0.35f};  // unit, towards the light
    glm::vec3 sunColor{1, 0.95f, 0.88f};
    glm::vec3 ambient{0.38f, 0.42f, 0.49f};
    float deltaTime = 0;  // seconds, for the particles
};

} // namespace af
