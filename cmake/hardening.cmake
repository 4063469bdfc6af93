# Debian's hardening for the release builds: checked string and memory functions, a stack
# protector, a position-independent executable, and relocations bound at start and then made
# read-only. The sanitizer and fuzzing builds instrument the code themselves and go without.
if(NOT QV_SANITIZE AND NOT QV_FUZZ)
  # _FORTIFY_SOURCE needs the optimiser; a compiler that defines it already would warn twice.
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
                      -fstack-protector-strong)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
