# One static library per layer folder (docs/layers.md), so that the compiler itself refuses an
# include that runs up the order. A layer's sources see only the headers of their own folder and
# of the layers they link: each layer publishes an include folder of its own that holds a single
# link, named like the source folder ("engine/render" -> the source engine/render), and a target
# gets the include folders of exactly the layers below it through its link. The repository root
# is no include folder of any layer, so "core/screens/editor/EditScene.h" is simply not found from
# core/canvas. The sources are globbed per folder: a file added to a folder lands in its layer.

# kelvoria_layer(TARGET FOLDER [BELOW layer-target...] [LIBS library...])
#   FOLDER is relative to the repository root; BELOW names the layer right under this one (its
#   own link brings the rest); LIBS are the outside libraries the folder's code calls.
function(kelvoria_layer target folder)
  cmake_parse_arguments(LAYER "" "" "BELOW;LIBS" ${ARGN})
  set(view ${CMAKE_BINARY_DIR}/layer-include/${target})
  get_filename_component(view_parent ${view}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${view_parent})
  if(NOT IS_SYMLINK ${view}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${view}/${folder} SYMBOLIC)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_link_libraries(${target} PRIVATE kelvoria::warnings)
    target_include_directories(${target} PUBLIC ${view})
    target_link_libraries(${target} PUBLIC ${LAYER_BELOW} ${LAYER_LIBS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${view})
    target_link_libraries(${target} INTERFACE ${LAYER_BELOW} ${LAYER_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY KELVORIA_LAYER_FOLDERS ${folder})
endfunction()

# Stops the configuration when a source below AREA stands in no layer folder: it would be
# compiled into nothing. A new folder gets its place in the order first.
function(kelvoria_require_layered area)
  get_property(folders GLOBAL PROPERTY KELVORIA_LAYER_FOLDERS)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
    ${CMAKE_SOURCE_DIR}/${area}/*.cpp)
  foreach(source ${sources})
    get_filename_component(folder ${source} DIRECTORY)
    if(NOT folder IN_LIST folders)
      message(FATAL_ERROR "${source} stands in no layer folder: give ${folder} its place in the "
        "order (docs/layers.md) before it holds code")
    endif()
  endforeach()
endfunction()
