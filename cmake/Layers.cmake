# Include paths that follow the layers. Each target gets an include root of its own in the build
# tree, holding symlinks only to the source folders (or single headers) it owns, and publishes
# that root to whoever links it. A target therefore sees its own headers and those of the
# targets it links, which all sit below it; a lower layer that includes a higher one fails to
# compile, because no include path leads there.
#
#   corvandel_layer_headers(toolkit_db toolkit/db)
#   corvandel_layer_headers(schema data/Schema.h)
function(corvandel_layer_headers target)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  foreach(path IN LISTS ARGN)
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
