// ProgramBuilder: the one place GLES 2.0 shader stages are compiled and linked. GLProgram, the
// window view's present pass and the bare-GL benchmark baseline all build their programs here,
// so a compile or link failure reads the same everywhere: one log line with the compiler's text.
#pragma once

#include <initializer_list>
#include <string>

namespace kv {

struct AttributeLocation {
  unsigned location;
  const char* name;
};

// Compiles both stages, binds the attribute locations before linking and links. The GL name of
// the program, or 0 and a log line starting with `owner` when a stage does not compile or the
// program does not link. The stages go with the program (no shader object stays behind).
unsigned buildGLProgram(const char* owner, const std::string& vertexSource,
                        const std::string& fragmentSource,
                        std::initializer_list<AttributeLocation> attributes);

}  // namespace kv
