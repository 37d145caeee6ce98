/*
 * Builds shader programs from source and keeps them usable across GL contexts. A program that
 * links is entered in a process-wide list and leaves it in its destructor; after a context loss
 * reloadAll walks that list and links each program again from the sources it kept. Both the first
 * build and a relink go through build(), which also caches the matrix location and ties the
 * sampler to unit 0. All of it issues GL calls, so a context must be current.
 */
#include "engine/render/GLProgram.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <vector>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/ProgramBuilder.h"

namespace kv {

namespace {

constexpr const char* kDefaultVertexShader = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_mvp;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
void main() {
  gl_Position = u_mvp * a_position;
  v_color = a_color;
  v_texCoord = a_texCoord;
}
)";

constexpr const char* kTexturedFragmentShader = R"(
precision mediump float;
uniform sampler2D u_texture;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
void main() {
  gl_FragColor = texture2D(u_texture, v_texCoord) * v_color;
}
)";

constexpr const char* kColorFragmentShader = R"(
precision mediump float;
varying lowp vec4 v_color;
void main() {
  gl_FragColor = v_color;
}
)";

// Every live program, so that a new context can relink them all. Never destroyed: static
// programs (the defaults) unregister during static destruction.
std::vector<GLProgram*>& livePrograms() {
  static auto* programs = new std::vector<GLProgram*>();
  return *programs;
}

}  // namespace

GLProgram::GLProgram(std::string vertexSource, std::string fragmentSource)
    : m_vertexSource(std::move(vertexSource)), m_fragmentSource(std::move(fragmentSource)) {}

GLProgram::~GLProgram() {
  auto& programs = livePrograms();
  // A program whose first build failed was never listed; remove then finds nothing and the erase
  // does nothing.
  programs.erase(std::remove(programs.begin(), programs.end(), this), programs.end());
  if (m_name) glDeleteProgram(m_name);
}

RefPtr<GLProgram> GLProgram::createWithSources(const std::string& vertexSource,
                                               const std::string& fragmentSource) {
  RefPtr<GLProgram> program(new GLProgram(vertexSource, fragmentSource));
  if (!program->build()) return nullptr;
  // Listed only after a successful build, so reloadAll never meets a program that has not linked
  // at least once. The list holds plain pointers and does not keep programs alive.
  livePrograms().push_back(program.get());
  return program;
}

RefPtr<GLProgram> GLProgram::createWithFiles(const std::string& vertexAsset,
                                             const std::string& fragmentAsset) {
  std::string vertexSource = FileUtils::getInstance()->getStringFromFile(vertexAsset);
  std::string fragmentSource = FileUtils::getInstance()->getStringFromFile(fragmentAsset);
  if (vertexSource.empty() || fragmentSource.empty()) {
    log("GLProgram: cannot read shaders %s, %s", vertexAsset.c_str(), fragmentAsset.c_str());
    return nullptr;
  }
  return createWithSources(vertexSource, fragmentSource);
}

GLProgram* GLProgram::defaultTextured() {
  static RefPtr<GLProgram> program;
  // A failed build leaves the static null, so the next call tries again; callers can therefore get
  // null.
  if (!program) program = createWithSources(kDefaultVertexShader, kTexturedFragmentShader);
  return program.get();
}

GLProgram* GLProgram::defaultColor() {
  static RefPtr<GLProgram> program;
  if (!program) program = createWithSources(kDefaultVertexShader, kColorFragmentShader);
  return program.get();
}

void GLProgram::reloadAll(bool onlyStale) {
  for (GLProgram* program : livePrograms()) {
    // A program whose last relink failed has name 0 and is tried again even when onlyStale is set.
    if (onlyStale && program->m_name && glIsProgram(program->m_name)) continue;
    program->reload();
  }
}

bool GLProgram::build() {
  const GLuint program = buildGLProgram("GLProgram", m_vertexSource, m_fragmentSource,
                                        {{kAttribPosition, "a_position"},
                                         {kAttribColor, "a_color"},
                                         {kAttribTexCoord, "a_texCoord"}});
  if (!program) return false;
  m_name = program;
  m_mvpLocation = glGetUniformLocation(program, kUniformMvp);
  GLint textureLocation = glGetUniformLocation(program, kUniformTexture);
  // glUniform1i writes to the current program, so this one has to be made current first. It stays
  // current after build() returns.
  glUseProgram(program);
  if (textureLocation >= 0) glUniform1i(textureLocation, 0);
  return true;
}

bool GLProgram::reload() {
  // The old name died with its context.
  m_name = 0;
  // Both fields are reset before build(), which sets them only on success. After a failed relink
  // the name is 0 and lookups give -1, which the setters ignore.
  m_mvpLocation = -1;
  if (!build()) {
    log("GLProgram: relink after context loss failed");
    return false;
  }
  return true;
}

int GLProgram::getUniformLocation(const char* name) const {
  return m_name ? glGetUniformLocation(m_name, name) : -1;
}

void GLProgram::use() {
  glUseProgram(m_name);
}

void GLProgram::setUniformFloat(int location, float value) {
  // Returning before use() means an ignored location also leaves the current program as it was.
  if (location < 0) return;
  use();
  glUniform1f(location, value);
}

void GLProgram::setUniformInt(int location, int value) {
  if (location < 0) return;
  use();
  glUniform1i(location, value);
}

void GLProgram::setUniformVec2(int location, Vec2 value) {
  if (location < 0) return;
  use();
  glUniform2f(location, value.x, value.y);
}

void GLProgram::setUniformVec4(int location, float x, float y, float z, float w) {
  if (location < 0) return;
  use();
  glUniform4f(location, x, y, z, w);
}

void GLProgram::setUniformColor(int location, Color4F color) {
  setUniformVec4(location, color.r, color.g, color.b, color.a);
}

void GLProgram::setUniformMat4(int location, const float columnMajor[16]) {
  if (location < 0) return;
  use();
  // GLES 2.0 accepts only GL_FALSE for transpose, so the matrix must already be column-major, with
  // a translation in elements 12 to 14.
  glUniformMatrix4fv(location, 1, GL_FALSE, columnMajor);
}

}  // namespace kv
