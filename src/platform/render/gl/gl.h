// The GL subset the renderer uses: OpenGL ES 3.0, which is also WebGL2. Nothing here
// may need desktop GL or an extension.
#pragma once

#include <GLES3/gl3.h>

#include <string>

namespace engine::gl {

// Compiles and links a program; on failure logs the compiler's message with `name`
// and returns 0.
GLuint MakeProgram(const char* vertexSource, const char* fragmentSource, const char* name);

// The engine's logger with the prefix "[render]".
void Log(const std::string& message);

}  // namespace engine::gl
