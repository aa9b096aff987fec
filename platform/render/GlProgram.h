#pragma once
// A linked shader program. Sources are written without a #version line: the desktop 3.3 core
// or ES 3.00 header is prepended to match the context, which is why the sources stay within
// what both languages accept (explicit float literals, precision statements, no implicit
// int-to-float conversions).
#include <epoxy/gl.h>

#include <string>
#include <string_view>

namespace af {

class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // `defines` is inserted after the header ("#define SHADOWS 1\n"). False with the driver's
    // log in `error` when a stage does not compile or the program does not link.
    bool Build(bool es, std::string_view vertex, std::string_view fragment, std::string* error,
               std::string_view defines = {});
    void Use() const { glUseProgram(id); }
    GLint Uniform(const char* name) const { return glGetUniformLocation(id, name); }
    GLuint Id() const { return id; }

private:
    GLuint id = 0;
};

} // namespace af
