# The phone's library may need only what an Android build has or bundles: GLES 2.0, EGL, the C
# and C++ runtimes, and the libraries an app ships with itself (zlib, minizip, libcurl, libpng,
# libjpeg, giflib, FreeType, JsonCpp). Anything else (fontconfig, X11, SDL) is a library the
# phone does not have. Run as: cmake -DREADELF=... -DLIBRARY=... -P NeededLibraries.cmake
set(ALLOWED
  libGLESv2 libEGL                                   # the phone's GL
  libc libm libdl libpthread libstdc\\+\\+ libgcc_s ld-linux[-a-z0-9_]*  # C and C++ runtimes
  libz libminizip libcurl libpng16 libjpeg libgif libfreetype libjsoncpp)  # bundled
execute_process(COMMAND ${READELF} -d ${LIBRARY} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READELF} could not read ${LIBRARY}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" entries "${dynamic}")
if(NOT entries)
  message(FATAL_ERROR "${LIBRARY} names no needed libraries: not the library expected")
endif()
list(JOIN ALLOWED "|" allowed)
set(outside "")
foreach(entry ${entries})
  string(REGEX REPLACE ".*\\[([^]]+)\\]" "\\1" name "${entry}")
  if(name MATCHES "^(${allowed})\\.so(\\.[0-9]+)*$")
    message(STATUS "needed: ${name}")
  else()
    list(APPEND outside ${name})
  endif()
endforeach()
if(outside)
  message(FATAL_ERROR "${LIBRARY} needs libraries a phone does not have: ${outside}")
endif()
