# cmake -DSOURCE_DIR=<src> -P LayerIncludes.cmake: fails, naming each file and header, when a
# module includes a header of a module it must not reach. The API client sends and receives: it
# reads no workbook and imports nothing. The settings read and write the settings file: they do
# not talk to the API. The readers sit below the workbook opener and the import. The writers of workbooks for people
# (export) read the catalogue and the history, never the other way round.
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

# module|folders it must not include from
set(rules
  "api|annex workbook xls xlsx"
  "settings|api"
  "xls|workbook annex"
  "xlsx|workbook annex"
  "annex|export"
  "history|export"
  "core|annex api app export history orm settings workbook xls xlsx")

set(violations "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 module)
  list(GET parts 1 forbidden)
  string(REPLACE " " "|" forbidden "${forbidden}")
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}"
    "${SOURCE_DIR}/${module}/*.h" "${SOURCE_DIR}/${module}/*.cpp")
  list(SORT files)
  foreach(f IN LISTS files)
    file(STRINGS "${SOURCE_DIR}/${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      if(line MATCHES "\"((${forbidden})/[^\"]+)\"")
        string(APPEND violations "${f} includes ${CMAKE_MATCH_1}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Headers a module must not include:\n${violations}")
endif()
message(STATUS "No module includes a header it must not reach")
