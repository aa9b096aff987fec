/*
 * Compiles a vertex and a fragment shader and links them into a program for desktop GL or GLES.
 * Build puts a shared header before both sources and replaces the held program only after a
 * successful link, so a failed rebuild leaves the former one in use. The failure paths delete the
 * GL objects made so far and hand back the driver's log.
 */
#include "platform/render/GlProgram.h"

#include <algorithm>
#include <vector>

namespace af {
namespace {

GLuint Compile(GLenum stage, const std::string& source, std::string* error) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The log length can be 0; one zeroed byte still makes a valid empty string.
        std::vector<char> log(static_cast<size_t>(std::max(length, 1)));
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        if (error) *error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

GlProgram::~GlProgram() {
    if (id) glDeleteProgram(id);
}

bool GlProgram::Build(bool es, std::string_view vertex, std::string_view fragment, std::string* error,
                      std::string_view defines) {
    std::string header = es ? "#version 300 es\n" : "#version 330 core\n";
    // GLSL wants the version line first. The defines must end with a newline, or the precision
    // line would run into them.
    header += defines;
    header += "precision highp float;\nprecision highp int;\n";
    GLuint vs = Compile(GL_VERTEX_SHADER, header + std::string(vertex), error);
    if (!vs) return false;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, header + std::string(fragment), error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Attached shaders are only marked here; GL frees them along with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<size_t>(std::max(length, 1)));
        glGetProgramInfoLog(program, length, nullptr, log.data());
        if (error) *error = std::string("link: ") + log.data();
        glDeleteProgram(program);
        return false;
    }
    if (id) glDeleteProgram(id);
    id = program;
    return true;
}

} // namespace af
