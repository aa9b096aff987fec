#pragma once
// GLSL sources of the renderer's passes, without a #version line (GlProgram adds it).
// Colours are worked in display space: the palette was picked on screen, not in linear light.

namespace af::shaders {

// A full-screen triangle at the far plane, drawn after the opaque meshes with a depth test so
// only the pixels nothing covers are shaded. The point on the far plane is an affine function of
// the screen position, so the view ray is found per corner and interpolated exactly.
inline constexpr const char* SkyVertex = R"(
uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPosition;
out vec3 vRay;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vec2 ndc = p * 2.0 - 1.0;
    vec4 far = uInverseViewProjection * vec4(ndc, 1.0, 1.0);
    vRay = far.xyz / far.w - uCameraPosition;
    gl_Position = vec4(ndc, 1.0, 1.0);
}
)";

inline constexpr const char* SkyFragment = R"(
in vec3 vRay;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uToSun;
uniform vec3 uSunColor;
layout(location = 0) out vec4 outColor;
void main() {
    vec3 dir = normalize(vRay);
    float up = clamp(dir.y, 0.0, 1.0);
    vec3 sky = mix(uHorizon, uZenith, pow(up, 0.55));
    // Below the horizon the haze thickens instead of the gradient reversing.
    sky = dir.y < 0.0 ? uHorizon * (1.0 - 0.08 * clamp(-dir.y * 4.0, 0.0, 1.0)) : sky;
    // The glow around the sun is toward^10, by multiplying; the disc is toward^900, which is
    // exp(900 ln toward) and, where it is not far below 1/255, exp(900 (toward - 1)) to within 2 %.
    float toward = max(dot(dir, uToSun), 0.0);
    float t2 = toward * toward;
    float t4 = t2 * t2;
    float t10 = t4 * t4 * t2;
    sky += uSunColor * (exp(900.0 * (toward - 1.0)) * 1.5 + t10 * 0.18);
    outColor = vec4(sky, 1.0);
}
)";

// Instanced, flat-shaded meshes. Each instance brings its model matrix, the matrix for its
// normals (inverse transpose, so stretched boxes still light right), a tint and track stripes.
// A triangle's three vertices share its face normal, so the light is worked out per vertex: the
// same for all three, so the same as per pixel. The fog is too, and blended in linearly across
// the triangle (flat colour and fog mix linearly, and the ground's triangles are small against
// the fog's reach), which leaves a software rasteriser's fragment stage, where most of a frame
// goes, with nothing to do but write the colour. Variants: SHADOWS keeps the sun's share apart
// for the shadow map to darken pixel by pixel; TRACK multiplies in the scrolling track pattern.
inline constexpr const char* MeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec3 aNormal0;
layout(location = 8) in vec3 aNormal1;
layout(location = 9) in vec3 aNormal2;
layout(location = 10) in vec4 aTint;
layout(location = 11) in vec4 aTrack;
uniform mat4 uViewProjection;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform float uFogDensity;
out vec3 vColor;  // lit and fogged; without SHADOWS and TRACK the finished pixel
#if SHADOWS || TRACK
out vec3 vFog;    // the fog's share, already in vColor only when neither variant is on
#endif
#if SHADOWS
uniform mat4 uLightViewProjection;
out vec3 vSunLit;
out vec4 vLight;
out float vSlope;
#endif
#if TRACK
out vec2 vTrack;
#endif
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vec3 n = normalize(mat3(aNormal0, aNormal1, aNormal2) * aNormal);
    vec3 base = aColor.rgb * aTint.rgb;
    float diffuse = max(dot(n, uToSun), 0.0);
    // Sky light from above, a little bounce from the ground below.
    vec3 ambient = uAmbient * (0.75 + 0.25 * n.y);
    float d = length(world.xyz - uCameraPosition) * uFogDensity;
    float fog = 1.0 - exp(-d * d);
    float clear = 1.0 - fog;
#if SHADOWS
    vColor = base * ambient * clear;
    vSunLit = base * uSunColor * diffuse * clear;
    vLight = uLightViewProjection * world;
    vSlope = 1.0 - clamp(dot(n, uToSun), 0.0, 1.0);
#else
    vColor = base * (ambient + uSunColor * diffuse) * clear;
#endif
#if SHADOWS || TRACK
    vFog = uFogColor * fog;
#else
    vColor += uFogColor * fog;
#endif
#if TRACK
    vTrack = vec2(aPosition.x + 0.5, (aPosition.z + 0.5) * aTrack.y + aTrack.z);
#endif
    gl_Position = uViewProjection * world;
}
)";

inline constexpr const char* MeshFragment = R"(
in vec3 vColor;
#if SHADOWS || TRACK
in vec3 vFog;
#endif
#if SHADOWS
in vec3 vSunLit;
in vec4 vLight;
in float vSlope;
uniform highp sampler2DShadow uShadowMap;
uniform vec2 uShadowTexel;
#endif
#if TRACK
in vec2 vTrack;
uniform sampler2D uTrackTexture;
#endif
layout(location = 0) out vec4 outColor;

#if SHADOWS
float SunVisibility() {
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    p.z -= 0.0015 + 0.004 * vSlope;
    float lit = 0.0;
    lit += texture(uShadowMap, vec3(p.xy + vec2(-0.5, -0.5) * uShadowTexel, p.z));
    lit += texture(uShadowMap, vec3(p.xy + vec2( 0.5, -0.5) * uShadowTexel, p.z));
    lit += texture(uShadowMap, vec3(p.xy + vec2(-0.5,  0.5) * uShadowTexel, p.z));
    lit += texture(uShadowMap, vec3(p.xy + vec2( 0.5,  0.5) * uShadowTexel, p.z));
    return lit * 0.25;
}
#endif

void main() {
    vec3 color = vColor;
#if SHADOWS
    color += vSunLit * SunVisibility();
#endif
#if TRACK
    color *= texture(uTrackTexture, vTrack).r;
#endif
#if SHADOWS || TRACK
    color += vFog;
#endif
    outColor = vec4(color, 1.0);
}
)";

inline constexpr const char* ShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
uniform mat4 uLightViewProjection;
void main() {
    gl_Position = uLightViewProjection * mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0);
}
)";

inline constexpr const char* ShadowFragment = R"(
layout(location = 0) out vec4 outColor;
void main() { outColor = vec4(1.0); }
)";

// Camera-facing quads built on the CPU; colours arrive premultiplied, with alpha already
// lowered for the glowing part so one blend mode does both smoke and fire.
inline constexpr const char* ParticleVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec3 uCameraPosition;
uniform float uFogDensity;
out vec2 vCorner;
out vec4 vColor;
out float vFog;
void main() {
    vCorner = aCorner;
    vColor = aColor;
    float d = length(aPosition - uCameraPosition) * uFogDensity;
    vFog = 1.0 - exp(-d * d);
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

inline constexpr const char* ParticleFragment = R"(
in vec2 vCorner;
in vec4 vColor;
in float vFog;
uniform vec3 uFogColor;
layout(location = 0) out vec4 outColor;
void main() {
    float r = length(vCorner);
    float shape = clamp(1.0 - r, 0.0, 1.0);
    shape = shape * shape * (3.0 - 2.0 * shape);
    vec4 c = vColor * shape;
    // Fog covers what is far: premultiplied, so the fog's share scales with the coverage.
    float coverage = c.a;
    c.rgb = mix(c.rgb, uFogColor * coverage, vFog);
    if (c.r + c.g + c.b + c.a < 0.002) discard;
    outColor = c;
}
)";

// The interface: solid rectangles, glyphs (alpha in the red channel) and images.
inline constexpr const char* UiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aMode;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out float vMode;
void main() {
    vUv = aUv;
    vColor = aColor;
    vMode = aMode;
    vec2 ndc = vec2(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0);
    gl_Position = vec4(ndc, 0.0, 1.0);
}
)";

inline constexpr const char* UiFragment = R"(
in vec2 vUv;
in vec4 vColor;
in float vMode;
uniform sampler2D uTexture;
layout(location = 0) out vec4 outColor;
void main() {
    vec4 c = vColor;
    if (vMode > 1.5) c *= texture(uTexture, vUv);
    else if (vMode > 0.5) c.a *= texture(uTexture, vUv).r;
    outColor = vec4(c.rgb * c.a, c.a);
}
)";

} // namespace af::shaders
