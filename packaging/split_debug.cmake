# Run by cpack after the staging install, before the package is made: each ELF program, and
# the editor's library, leaves its debug information under
# CPACK_MORVA_DEBUG_DIR/usr/lib/debug/.build-id/ and is stripped as Debian strips a package's
# programs and libraries.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
file(GLOB_RECURSE libraries LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.so")
list(FILTER libraries INCLUDE REGEX "/morva-tools/")
list(APPEND staged ${libraries})
if(NOT staged)
  message(FATAL_ERROR "split_debug: no program under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(program IN LISTS staged)
  execute_process(COMMAND ${CPACK_MORVA_READELF} -n ${program}
    OUTPUT_VARIABLE notes RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    message(FATAL_ERROR "split_debug: ${program} has no build ID")
  endif()
  set(dir "${CPACK_MORVA_DEBUG_DIR}/usr/lib/debug/.build-id/${CMAKE_MATCH_1}")
  set(debug "${dir}/${CMAKE_MATCH_2}.debug")
  file(MAKE_DIRECTORY ${dir})
  execute_process(COMMAND ${CPACK_MORVA_OBJCOPY} --only-keep-debug --compress-debug-sections
                          ${program} ${debug}
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CPACK_MORVA_STRIP} --remove-section=.comment --remove-section=.note
                          --strip-unneeded ${program}
                  COMMAND_ERROR_IS_FATAL ANY)
  get_filename_component(name ${program} NAME)
  message(STATUS "split_debug: ${name} -> ${debug}")
endforeach()
