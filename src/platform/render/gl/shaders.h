// Shader sources (GLSL ES 3.00, so the same text runs under WebGL2).
//
// Per-instance vertex attributes of the lit and depth programs: the model matrix in
// locations 3-6 (columns), the colour in 7 and the texture transform (offset xy,
// scale zw) in 8. Mesh attributes: position 0, normal 1, uv 2.
#pragma once

namespace engine::gl {

extern const char* const kLitVertex;
extern const char* const kLitFragment;
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;

}  // namespace engine::gl
