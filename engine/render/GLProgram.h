// GLProgram: a linked GLES 2.0 shader program. Attributes are bound before linking to
// a_position 0, a_color 1, a_texCoord 2; the built-in uniforms are u_mvp (world -> clip, set by
// the renderer at each draw) and u_texture (unit 0). Keeps its sources to relink after a
// context loss; custom uniform values must then be set again (draw steps set them per frame).
#pragma once

#include <string>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace kv {

class GLProgram : public Ref {
 public:
  static constexpr unsigned kAttribPosition = 0;
  static constexpr unsigned kAttribColor = 1;
  static constexpr unsigned kAttribTexCoord = 2;
  static constexpr const char* kUniformMvp = "u_mvp";
  static constexpr const char* kUniformTexture = "u_texture";

  // Null and a log line (with the compiler's message) when a stage fails to compile or link.
  static RefPtr<GLProgram> createWithSources(const std::string& vertexSource,
                                             const std::string& fragmentSource);
  // Sources read through FileUtils.
  static RefPtr<GLProgram> createWithFiles(const std::string& vertexAsset,
                                           const std::string& fragmentAsset);

  // Texture * vertex colour, and vertex colour only. Made on first use in the current context.
  static GLProgram* defaultTextured();
  static GLProgram* defaultColor();
  // Relinks every live program in the current context; onlyStale skips those whose GL name is
  // valid in it (a renderer made on a fresh context rebuilds what an old one left behind).
  static void reloadAll(bool onlyStale = false);

  ~GLProgram() override;

  // -1 when the program has no such active uniform.
  int getUniformLocation(const char* name) const;
  int getMvpLocation() const { return m_mvpLocation; }
  unsigned getName() const { return m_name; }
  void use();

  // Each setter makes the program current first. A location of -1 is ignored, as in GL.
  void setUniformFloat(int location, float value);
  void setUniformInt(int location, int value);
  void setUniformVec2(int location, Vec2 value);
  void setUniformVec4(int location, float x, float y, float z, float w);
  void setUniformColor(int location, Color4F color);
  void setUniformMat4(int location, const float columnMajor[16]);

  bool reload();

 private:
  GLProgram(std::string vertexSource, std::string fragmentSource);
  bool build();

  std::string m_vertexSource;
  std::string m_fragmentSource;
  unsigned m_name = 0;
  int m_mvpLocation = -1;
};

}  // namespace kv
