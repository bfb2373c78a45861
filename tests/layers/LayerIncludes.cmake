# cmake -DSOURCE_DIR=<src> -P LayerIncludes.cmake: fails, naming each file and header, when a
# module includes a header of a module it must not reach. The API client sends and receives: it
# reads no workbook and imports nothing. The settings read and write the settings file: they do
# not talk to the API. The two readers are peers: neither includes the other; both sit below the
# workbook opener and the import and above the workbook model and the compound-file container,
# which include no reader (and the container no model either).
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

# module|folders it must not include from|folders inside those that it may include from
set(rules
  "api|annex cfb workbook xls xlsx"
  "settings|api"
  "xls|workbook annex xlsx|workbook/model"
  "xlsx|workbook annex xls|workbook/model"
  "workbook/model|workbook annex cfb xls xlsx|workbook/model"
  "cfb|workbook annex xls xlsx"
  "core|annex api app cfb history orm settings workbook xls xlsx")

set(violations "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 module)
  list(GET parts 1 forbidden)
  string(REPLACE " " "|" forbidden "${forbidden}")
  set(allowed "")
  list(LENGTH parts fields)
  if(fields GREATER 2)
    list(GET parts 2 allowed)
    string(REPLACE " " "|" allowed "${allowed}")
  endif()
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}"
    "${SOURCE_DIR}/${module}/*.h" "${SOURCE_DIR}/${module}/*.cpp")
  list(SORT files)
  foreach(f IN LISTS files)
    file(STRINGS "${SOURCE_DIR}/${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      if(line MATCHES "\"((${forbidden})/[^\"]+)\"")
        set(header "${CMAKE_MATCH_1}")
        if(allowed AND header MATCHES "^(${allowed})/")
          continue()
        endif()
        string(APPEND violations "${f} includes ${header}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Headers a module must not include:\n${violations}")
endif()
message(STATUS "No module includes a header it must not reach")
