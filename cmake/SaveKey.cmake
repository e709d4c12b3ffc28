# The AES-256 key of the save files, as 64 hexadecimal digits. Builds that must read each
# other's save files need the same value; changing it makes older files unreadable.
# It reaches the code only through a generated header in the build folder.
set(GATEHOLD_SAVE_KEY "56a60b8e87f15c1af6e47b63bae4b82f8610a4d9523406dc0d10b4c8435d960a"
    CACHE STRING "AES-256 key of the save files (64 hexadecimal digits)")
if(NOT GATEHOLD_SAVE_KEY MATCHES "^[0-9A-Fa-f]+$")
  message(FATAL_ERROR "GATEHOLD_SAVE_KEY must be 64 hexadecimal digits")
endif()
string(LENGTH "${GATEHOLD_SAVE_KEY}" _gh_key_len)
if(NOT _gh_key_len EQUAL 64)
  message(FATAL_ERROR "GATEHOLD_SAVE_KEY must be 64 hexadecimal digits")
endif()

set(_gh_key_bytes "")
foreach(_gh_i RANGE 0 62 2)
  string(SUBSTRING "${GATEHOLD_SAVE_KEY}" ${_gh_i} 2 _gh_byte)
  string(APPEND _gh_key_bytes "0x${_gh_byte},")
endforeach()

set(GATEHOLD_SAVE_KEY_INCLUDE_DIR ${PROJECT_BINARY_DIR}/generated/savekey)
file(CONFIGURE OUTPUT ${GATEHOLD_SAVE_KEY_INCLUDE_DIR}/SaveKey.h
  CONTENT "#pragma once\n// Generated from the GATEHOLD_SAVE_KEY build setting.\nnamespace gh::savekey {\ninline constexpr unsigned char kBytes[32] = {${_gh_key_bytes}};\n}\n"
  @ONLY)
unset(_gh_key_bytes)
unset(_gh_key_len)
