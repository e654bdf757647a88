# Checks every shell script of the tree with shellcheck, following the files
# they source (-x). Run by the test shell_scripts_lint_clean:
#   cmake -DSHELLCHECK=... -DSOURCE_DIR=... -P check-shell.cmake
# A shell script is a file named *.sh or one whose first line starts a shell
# (#!/bin/sh, #!/usr/bin/env bash, ...): the scripts, the CI's checks and the
# maintainer scripts, whose @VAR@ placeholders are checked as they stand.
include(${CMAKE_CURRENT_LIST_DIR}/tree-files.cmake)
tree_files(candidates ${SOURCE_DIR} *)
set(files)
foreach(file IN LISTS candidates)
  if(file MATCHES "\\.sh$")
    list(APPEND files ${file})
  else()
    file(STRINGS ${SOURCE_DIR}/${file} first LIMIT_COUNT 1 LIMIT_INPUT 100)
    if(first MATCHES "^#!.*[/ ](ba|da)?sh( |$)")
      list(APPEND files ${file})
    endif()
  endif()
endforeach()
# From the top, as the scripts' `source scripts/...` lines name their files.
check_tree_files(SOURCE_DIR ${SOURCE_DIR} TOOL ${SHELLCHECK} PACKAGE shellcheck
  ARGS -x FILES ${files}
  FAILURE "shellcheck found the faults above; fix them, or disable one with its reason on the line"
  DONE "shell scripts clean for shellcheck")
