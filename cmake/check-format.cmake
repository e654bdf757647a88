# Checks that every C++ file of the tree is laid out as .clang-format says.
# Run by the test clang_format_clean:
#   cmake -DCLANG_FORMAT=... -DSOURCE_DIR=... -P check-format.cmake
include(${CMAKE_CURRENT_LIST_DIR}/tree-files.cmake)
tree_files(files ${SOURCE_DIR} *.cc *.h)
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
