# Fails when PROGRAM, an ELF or Windows executable, does not import Qt Core and libpq, or
# imports Qt Gui or Qt Widgets: a program on the core alone.
#   cmake -DPROGRAM=<file> -DOBJDUMP=<objdump> -P CheckCoreImports.cmake
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} could not read ${PROGRAM}")
endif()
# "NEEDED libQt6Core.so.6" on Linux, "DLL Name: Qt6Core.dll" on Windows.
string(REGEX MATCHALL "(NEEDED|DLL Name:)[ \t]+[^\r\n]+" imports "${headers}")
list(TRANSFORM imports REPLACE "^(NEEDED|DLL Name:)[ \t]+" "")
# Windows matches DLL names in any case: LIBPQ.dll is libpq.dll.
list(TRANSFORM imports TOLOWER)
foreach(required qt6core libpq)
  set(found ${imports})
  list(FILTER found INCLUDE REGEX "${required}")
  if(NOT found)
    message(FATAL_ERROR "${PROGRAM} does not import ${required}; it imports: ${imports}")
  endif()
endforeach()
set(forbidden ${imports})
list(FILTER forbidden INCLUDE REGEX "qt6(gui|widgets)")
if(forbidden)
  message(FATAL_ERROR "${PROGRAM} must stand on the core alone, yet imports: ${forbidden}")
endif()
