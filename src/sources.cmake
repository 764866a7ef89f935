# The one list of sources, shared by the native build (src/CMakeLists.txt) and the
# browser build (src/app/web/CMakeLists.txt), so that a new file joins both builds
# and each back end's files are chosen by folder, never by what they include.
#   AR_PLATFORM_SOURCES  the engine without its back ends
#   AR_GL_SOURCES        the GLES 3 / WebGL2 renderer and the GLFW window
#   AR_EGL_SOURCES       offscreen rendering through EGL (native only)
#   AR_NOGL_SOURCES      stand-ins for builds without the renderer
#   AR_AUDIO_{OPENAL,WEB,NONE}_SOURCES  the sound back ends
#   AR_GAME_SOURCES      the game's classes
#   AR_APP_SOURCES       start-up, the headless runner and its bot (every build)
set(AR_SRC ${CMAKE_CURRENT_LIST_DIR})

file(GLOB_RECURSE AR_PLATFORM_SOURCES CONFIGURE_DEPENDS ${AR_SRC}/platform/*.cpp)
list(FILTER AR_PLATFORM_SOURCES EXCLUDE REGEX
     "/platform/(render/(gl|egl|nogl)|audio/(openal|web|none))/")
file(GLOB AR_GL_SOURCES CONFIGURE_DEPENDS ${AR_SRC}/platform/render/gl/*.cpp)
file(GLOB AR_EGL_SOURCES CONFIGURE_DEPENDS ${AR_SRC}/platform/render/egl/*.cpp)
file(GLOB AR_NOGL_SOURCES CONFIGURE_DEPENDS ${AR_SRC}/platform/render/nogl/*.cpp)
file(GLOB AR_AUDIO_OPENAL_SOURCES CONFIGURE_DEPENDS ${AR_SRC}/platform/audio/openal/*.cpp)
file(GLOB AR_AUDIO_WEB_SOURCES CONFIGURE_DEPENDS ${AR_SRC}/platform/audio/web/*.cpp)
file(GLOB AR_AUDIO_NONE_SOURCES CONFIGURE_DEPENDS ${AR_SRC}/platform/audio/none/*.cpp)
file(GLOB_RECURSE AR_GAME_SOURCES CONFIGURE_DEPENDS ${AR_SRC}/game/*.cpp)
set(AR_APP_SOURCES ${AR_SRC}/app/runner.cpp ${AR_SRC}/app/fatal.cpp ${AR_SRC}/app/bot.cpp
    ${AR_SRC}/app/bot_plan.cpp)
