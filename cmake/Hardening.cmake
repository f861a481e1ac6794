# The hardening Debian expects of a shipped program: a position-independent executable,
# stack protector, fortified libc calls and relocations bound read-only at start.
# Left out under the sanitizers and the fuzzer: they instrument those calls themselves.
if(MORVA_HARDEN AND NOT MORVA_SANITIZE AND NOT MORVA_FUZZ)
  add_compile_options(-fstack-protector-strong -fstack-clash-protection -fcf-protection
    # glibc's fortified calls need the optimizer; a Debug build would only get a warning.
    "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options(-Wl,-z,relro -Wl,-z,now
    # Qt compiles everything with -fPIC; the executables are linked as PIE.
    "$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>")
endif()
