// The limit the engine's frames are held against: the same textured quads, precomputed, sent in
// one upload per frame and drawn with one glDrawElements per run of quads of one texture, with
// only the state a frame needs set each time. Premultiplied colours, world = frame pixels.
#pragma once

#include <GLES2/gl2.h>

#include <vector>

#include "engine/render/ProgramBuilder.h"
#include "engine/render/Renderer.h"

namespace kvbench {

class BareGL {
 public:
  struct Draw {
    GLuint texture = 0;
    bool blend = true;  // premultiplied blending, or off
    int firstQuad = 0;
    int quadCount = 0;
  };

  BareGL(int frameWidth, int frameHeight) : m_width(frameWidth), m_height(frameHeight) {
    const char* vs =
        "attribute vec4 a_position; attribute vec4 a_color; attribute vec2 a_texCoord;"
        "uniform mat4 u_mvp; varying lowp vec4 v_color; varying mediump vec2 v_texCoord;"
        "void main() { gl_Position = u_mvp * a_position; v_color = a_color;"
        " v_texCoord = a_texCoord; }";
    const char* fs =
        "precision mediump float; uniform sampler2D u_texture; varying lowp vec4 v_color;"
        "varying mediump vec2 v_texCoord;"
        "void main() { gl_FragColor = texture2D(u_texture, v_texCoord) * v_color; }";
    m_program = kv::buildGLProgram("BareGL", vs, fs,
                                   {{0, "a_position"}, {1, "a_color"}, {2, "a_texCoord"}});
    glUseProgram(m_program);
    m_mvpLocation = glGetUniformLocation(m_program, "u_mvp");
    glUniform1i(glGetUniformLocation(m_program, "u_texture"), 0);
    glGenBuffers(2, m_buffers);
  }
  ~BareGL() {
    glDeleteBuffers(2, m_buffers);
    glDeleteProgram(m_program);
  }
  BareGL(const BareGL&) = delete;
  BareGL& operator=(const BareGL&) = delete;

  // A quad's corners: top-left, bottom-left, top-right, bottom-right.
  void addQuad(const kv::QuadVertex v[4]) {
    const GLushort base = GLushort(m_vertices.size());
    m_vertices.insert(m_vertices.end(), v, v + 4);
    for (int k : {0, 1, 2, 1, 3, 2})
      m_indices.push_back(GLushort(base + k));
  }
  // The quads added since the last draw, drawn with this texture.
  void addDraw(GLuint texture, bool blend) {
    const int quads = int(m_vertices.size() / 4);
    m_draws.push_back({texture, blend, m_drawnQuads, quads - m_drawnQuads});
    m_drawnQuads = quads;
  }
  // Call once every quad and draw is added.
  void finish() {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m_indices.size() * 2), m_indices.data(),
                 GL_STATIC_DRAW);
  }
  size_t drawCount() const { return m_draws.size(); }

  void frame() {
    const float mvp[16] = {
        2.0f / float(m_width), 0, 0, 0, 0, 2.0f / float(m_height), 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, m_width, m_height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(m_program);
    glUniformMatrix4fv(m_mvpLocation, 1, GL_FALSE, mvp);
    glActiveTexture(GL_TEXTURE0);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_vertices.size() * sizeof(kv::QuadVertex)),
                 m_vertices.data(), GL_STREAM_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 20, reinterpret_cast<void*>(8));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<void*>(12));
    for (GLuint a : {0u, 1u, 2u})
      glEnableVertexAttribArray(a);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1]);
    for (const Draw& d : m_draws) {
      glBindTexture(GL_TEXTURE_2D, d.texture);
      if (d.blend)
        glEnable(GL_BLEND);
      else
        glDisable(GL_BLEND);
      glDrawElements(GL_TRIANGLES, GLsizei(d.quadCount * 6), GL_UNSIGNED_SHORT,
                     reinterpret_cast<void*>(size_t(d.firstQuad) * 6 * 2));
    }
    glFinish();
  }

 private:
  int m_width, m_height;
  GLuint m_program = 0;
  GLint m_mvpLocation = -1;
  GLuint m_buffers[2] = {};
  std::vector<kv::QuadVertex> m_vertices;
  std::vector<GLushort> m_indices;
  std::vector<Draw> m_draws;
  int m_drawnQuads = 0;
};

}  // namespace kvbench
