# morva_export_headers(<target> <folder> [<source folder>]): users of <target> see its
# headers, and only its headers, as "<folder>/name.h" (the current source folder by default). Every library gets an include root of its own in the build
# folder holding one link to its source folder, so that including a header of a library a
# target does not link fails to build instead of working by accident.
function(morva_export_headers target folder)
  set(source ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARGC GREATER 2)
    set(source ${ARGV2})
  endif()
  set(root ${PROJECT_BINARY_DIR}/include/${folder})
  if(NOT IS_SYMLINK ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${source} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
