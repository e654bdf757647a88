# Checks that every C++ file of the tree is laid out as .clang-format says.
# Run by the test clang_format_clean:
#   cmake -DCLANG_FORMAT=... -DSOURCE_DIR=... -P check-format.cmake
include(${CMAKE_CURRENT_LIST_DIR}/tree-files.cmake)
tree_files(files ${SOURCE_DIR} *.cc *.h)
check_tree_files(SOURCE_DIR ${SOURCE_DIR} TOOL ${CLANG_FORMAT} PACKAGE clang-format
  ARGS --dry-run -Werror FILES ${files}
  FAILURE "files above differ from .clang-format; clang-format -i them"
  DONE "files laid out as .clang-format says")
