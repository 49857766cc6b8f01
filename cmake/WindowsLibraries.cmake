# The Windows libraries that scripts/windows builds, found in the prefixes it passes as
# CMAKE_PREFIX_PATH. Neither has a pkg-config file for the target.
find_path(LIBPQ_INCLUDE_DIR libpq-fe.h REQUIRED)
find_library(LIBPQ_LIBRARY NAMES pq REQUIRED)
add_library(Planivo::libpq UNKNOWN IMPORTED)
set_target_properties(Planivo::libpq PROPERTIES
  IMPORTED_LOCATION "${LIBPQ_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${LIBPQ_INCLUDE_DIR}")

# A static libxlsxwriter: it brings zlib along.
find_package(ZLIB REQUIRED)
find_path(XLSXWRITER_INCLUDE_DIR xlsxwriter.h REQUIRED)
find_library(XLSXWRITER_LIBRARY NAMES xlsxwriter REQUIRED)
add_library(Planivo::xlsxwriter UNKNOWN IMPORTED)
set_target_properties(Planivo::xlsxwriter PROPERTIES
  IMPORTED_LOCATION "${XLSXWRITER_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${XLSXWRITER_INCLUDE_DIR}"
  INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)

# minizip's writer, as libxlsxwriter bundles it: its code is in the static library, its
# header among libxlsxwriter's own.
add_library(Planivo::minizip INTERFACE IMPORTED)
set_target_properties(Planivo::minizip PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${XLSXWRITER_INCLUDE_DIR}/xlsxwriter/third_party"
  INTERFACE_LINK_LIBRARIES Planivo::xlsxwriter)
