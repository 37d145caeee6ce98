/*
 * Builds a GL program from two shader sources, stage by stage, and stops at the first failure.
 * Each failing step logs the driver's message under the owner's name, deletes what has been made
 * so far and returns 0, so a caller has only a non-zero name to own and delete.
 */
#include "engine/render/ProgramBuilder.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "engine/base/Log.h"

namespace kv {

namespace {

// The compiler's or linker's message on one line.
std::string infoLog(GLuint object, bool isProgram) {
  GLint length = 0;
  if (isProgram) {
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  } else {
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  }
  // The reported length includes the terminating NUL, so 1 also means an empty message.
  if (length <= 1) return "(no message)";
  std::string text(size_t(length), '\0');
  if (isProgram) {
    glGetProgramInfoLog(object, length, nullptr, text.data());
  } else {
    glGetShaderInfoLog(object, length, nullptr, text.data());
  }
  // Drops the terminator and whatever follows it: an 11-character message reports length 12 and is
  // cut back to 11.
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

GLuint compile(const char* owner, GLenum stage, const std::string& source) {
  GLuint shader = glCreateShader(stage);
  if (!shader) return 0;
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    log("%s: %s shader does not compile: %s", owner,
        stage == GL_VERTEX_SHADER ? "vertex" : "fragment", infoLog(shader, false).c_str());
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

unsigned buildGLProgram(const char* owner, const std::string& vertexSource,
                        const std::string& fragmentSource,
                        std::initializer_list<AttributeLocation> attributes) {
  GLuint vertex = compile(owner, GL_VERTEX_SHADER, vertexSource);
  // Skipped when the vertex stage has failed, so a bad pair logs just the first error.
  GLuint fragment = vertex ? compile(owner, GL_FRAGMENT_SHADER, fragmentSource) : 0;
  if (!vertex || !fragment) {
    if (vertex) glDeleteShader(vertex);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  // Locations take effect only at link time; bound after glLinkProgram, they would not apply until
  // another link.
  for (const AttributeLocation& a : attributes)
    glBindAttribLocation(program, a.location, a.name);
  glLinkProgram(program);
  // Shaders are flagged for deletion and go with the program.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    log("%s: program does not link: %s", owner, infoLog(program, true).c_str());
    // Also frees the two shaders, which were flagged for deletion above but stay attached until
    // the program goes.
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

}  // namespace kv
