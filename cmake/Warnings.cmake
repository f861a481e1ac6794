# Every target of the project links morva_warnings.
add_library(morva_warnings INTERFACE)
target_compile_options(morva_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wmissing-declarations
  $<$<BOOL:${MORVA_WERROR}>:-Werror>)
# Every user-visible text is a UTF-8 literal; no narrow conversion may slip in.
target_compile_definitions(morva_warnings INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
