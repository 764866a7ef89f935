// The GL subset the renderer uses: OpenGL ES 3.0, which is also WebGL2. Nothing here
// may need desktop GL or an extension.
#pragma once

#include "platform/core/core.h"

#include <GLES3/gl3.h>

#include <string>
#include <utility>
#include <vector>

namespace engine::gl {

// Compiles and links a program; on failure logs the compiler's message with `name`
// and returns 0.
GLuint MakeProgram(const char* vertexSource, const char* fragmentSource, const char* name);

// The last value each of a program's uniforms was given: a program keeps them, and in
// the browser each set is a call out of the module, so a value the same bit for bit as
// the one before (the sun, the fog, the sky, the screen's size) is not sent again. The
// program must be in use when one is sent.
class UniformMemo {
 public:
  void Set(GLint location, Vec3 v);
  void Set(GLint location, Color c);
  void Set(GLint location, Vec2 v);
  void Set(GLint location, float v);

 private:
  bool Changed(GLint location, Vec4 value);  // and remembers it
  std::vector<std::pair<GLint, Vec4>> values_;
};

// The engine's logger with the prefix "[render]".
void Log(const std::string& message);

}  // namespace engine::gl
