# Checks that every C++ file of the tree is laid out as .clang-format says.
# Run by the test clang_format_clean:
#   cmake -DCLANG_FORMAT=... -DSOURCE_DIR=... -P check-format.cmake
# The files are listed when the test runs, so a new file is checked at once;
# the build folder (build/, with its Wine prefixes) and .git are not walked.
file(GLOB files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.cc ${SOURCE_DIR}/*.h)
file(GLOB tops RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
foreach(top IN LISTS tops)
  if(IS_DIRECTORY ${SOURCE_DIR}/${top} AND NOT top MATCHES "^(build.*|\\..*)$")
    file(GLOB_RECURSE more RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${top}/*.cc ${SOURCE_DIR}/${top}/*.h)
    list(APPEND files ${more})
  endif()
endforeach()
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "no C++ files found under ${SOURCE_DIR}")
endif()
if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "clang-format is not installed (Debian: clang-format)")
endif()
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${files}
                WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "files above differ from .clang-format; clang-format -i them")
endif()
list(LENGTH files count)
message(STATUS "${count} files laid out as .clang-format says")
