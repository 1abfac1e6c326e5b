# Reads Logger.dll's export and import tables with objdump -p: it exports
# exactly GetSupportedObjects, KillInterface and QueryTarqInterface, at
# ordinals 1, 2 and 3, by their plain names, and imports system DLLs alone (a
# runtime DLL such as libstdc++ or libwinpthread would be missing on a host).
#   cmake -DOBJDUMP=... -DDLL=... -P check_dll_tables.cmake
cmake_minimum_required(VERSION 3.25)
set(SYSTEM_DLLS advapi32.dll kernel32.dll msvcrt.dll ntdll.dll user32.dll)

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed: ${status}")
endif()

string(REGEX MATCH "Ordinal Base[ \t]+([0-9]+)" ignored "${dump}")
if(NOT CMAKE_MATCH_1 STREQUAL "1")
  message(FATAL_ERROR "ordinal base is '${CMAKE_MATCH_1}', not 1")
endif()

# Each line of the name table gives an export's ordinal, less the base, and
# its name.
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" names "${dump}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" entries "${names}")
set(expected "[0] GetSupportedObjects;[1] KillInterface;[2] QueryTarqInterface")
string(REGEX REPLACE "\\[ +" "[" entries "${entries}")
if(NOT entries STREQUAL expected)
  message(FATAL_ERROR "exports are '${entries}', expected '${expected}'")
endif()
string(REGEX MATCH "Export Address Table[ \t]+([0-9a-fA-F]+)" ignored "${dump}")
if(NOT CMAKE_MATCH_1 MATCHES "^0*3$")
  message(FATAL_ERROR "the export address table has ${CMAKE_MATCH_1} entries, not 3")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
if(NOT imports)
  message(FATAL_ERROR "no import table found in the dump")
endif()
foreach(import ${imports})
  string(REPLACE "DLL Name: " "" name "${import}")
  string(TOLOWER "${name}" name)
  if(NOT name IN_LIST SYSTEM_DLLS)
    message(FATAL_ERROR "imports ${name}, which is not a system DLL")
  endif()
endforeach()
message(STATUS "${DLL}: exports ${entries}; imports ${imports}")
