# Include paths that follow the layers. Each target gets an include root of its own in the build
# tree, holding symlinks only to the source folders (or single headers) it owns, and publishes
# that root to whoever links it. A target therefore sees its own headers and those of the
# targets it links, which all sit below it; a lower layer that includes a higher one fails to
# compile, because no include path leads there. Private headers (*_p.h) stay in a root of the
# target's own, and each module group publishes only its own headers.
#
#   corvandel_layer_headers(toolkit_db toolkit/db)
#   corvandel_layer_headers(schema data/Schema.h)
#   corvandel_layer_headers(module_record modules/uEditEmpleado.h modules/udmEditEmpleado.h)
function(corvandel_layer_headers target)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  set(private_root ${CMAKE_BINARY_DIR}/include-private/${target})
  # Made anew at every configure, so that a header gone or turned private leaves no link.
  file(REMOVE_RECURSE ${root} ${private_root})
  set(has_private FALSE)
  foreach(path IN LISTS ARGN)
    set(links ${path})
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${path})
      # A folder with private headers (*_p.h) is linked header by header: the private ones go
      # to a root that only the target itself sees.
      file(GLOB privates RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS
        ${CMAKE_SOURCE_DIR}/${path}/*_p.h)
      if(privates)
        file(GLOB links RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS
          ${CMAKE_SOURCE_DIR}/${path}/*.h)
        list(REMOVE_ITEM links ${privates})
        foreach(header IN LISTS privates)
          get_filename_component(parent ${private_root}/${header} DIRECTORY)
          file(MAKE_DIRECTORY ${parent})
          file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${header} ${private_root}/${header} SYMBOLIC)
        endforeach()
        set(has_private TRUE)
      endif()
    endif()
    foreach(link IN LISTS links)
      get_filename_component(parent ${root}/${link} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${link} ${root}/${link} SYMBOLIC)
    endforeach()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
    if(has_private)
      target_include_directories(${target} PRIVATE ${private_root})
    endif()
  endif()
endfunction()
