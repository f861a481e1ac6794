# MORVA_SANITIZE: AddressSanitizer with its leak checker, and UndefinedBehaviorSanitizer,
# any report fatal. ctest in such a build folder reads the options below by itself.
if(MORVA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined,leak -fno-omit-frame-pointer
    -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined,leak)
  set(MORVA_SANITIZER_ENV "${PROJECT_BINARY_DIR}/sanitizer_env.cmake")
  file(WRITE "${MORVA_SANITIZER_ENV}" "\
set(ENV{ASAN_OPTIONS} \"detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1\")
set(ENV{LSAN_OPTIONS} \"suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0\")
set(ENV{UBSAN_OPTIONS} \"print_stacktrace=1:halt_on_error=1\")
")
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY TEST_INCLUDE_FILES
    "${MORVA_SANITIZER_ENV}")
endif()
if(MORVA_FUZZ)
  # Coverage for the libraries too, not only for the fuzz entry points; any report is a
  # finding that stops the run.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
