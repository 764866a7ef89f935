// Shader compilation and the renderer's log.
#include "platform/render/gl/gl.h"

#include "platform/services/services.h"

#include <cstdio>
#include <vector>

namespace engine::gl {

namespace {

// Builds shader programs and spares repeated uniform calls. MakeProgram compiles both stages,
// links them and logs what the driver says on failure; 0 stands for failure throughout, and no GL
// object is left behind then. UniformMemo passes each value through Changed, which decides whether
// the GL call is made.
GLuint Compile(GLenum type, const char* source, const char* name) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok) return s;
  GLint length = 0;
  glGetShaderiv(s, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> text(static_cast<size_t>(length > 0 ? length : 1));
  glGetShaderInfoLog(s, static_cast<GLsizei>(text.size()), nullptr, text.data());
  Log(std::string(name) + (type == GL_VERTEX_SHADER ? " vertex" : " fragment") +
      " shader: " + text.data());
  glDeleteShader(s);
  return 0;
}

}  // namespace

void Log(const std::string& message) { engine::Log("render", message); }

GLuint MakeProgram(const char* vertexSource, const char* fragmentSource, const char* name) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, name);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, name);
  // Both stages are compiled before this test, so errors in both reach the log at once.
  // glDeleteShader ignores 0.
  if (!vs || !fs) {
    glDeleteShader(vs);
    glDeleteShader(fs);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Attached shaders are only marked here and go away with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (ok) return p;
  char text[1024] = {0};
  glGetProgramInfoLog(p, sizeof text, nullptr, text);
  Log(std::string(name) + " program: " + text);
  glDeleteProgram(p);
  return 0;
}

// A location not seen before counts as changed. Shorter values arrive padded with zeros, so one
// comparison serves every overload.
bool UniformMemo::Changed(GLint location, Vec4 value) {
  for (auto& [at, last] : values_) {
    if (at != location) continue;
    if (SameBits(last, value)) return false;
    last = value;
    return true;
  }
  values_.emplace_back(location, value);
  return true;
}

void UniformMemo::Set(GLint location, Vec3 v) {
  if (Changed(location, Vec4(v, 0))) glUniform3f(location, v.x, v.y, v.z);
}
// Alpha is dropped, so a change in alpha alone sends nothing.
void UniformMemo::Set(GLint location, Color c) { Set(location, Vec3(c.r, c.g, c.b)); }
void UniformMemo::Set(GLint location, Vec2 v) {
  if (Changed(location, Vec4(v, 0, 0))) glUniform2f(location, v.x, v.y);
}
void UniformMemo::Set(GLint location, float v) {
  if (Changed(location, Vec4(v, 0, 0, 0))) glUniform1f(location, v);
}

}  // namespace engine::gl
