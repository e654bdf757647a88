# What the checks that run over the tree's files share (check-format.cmake,
# check-shell.cmake): include() it, then
#   tree_files(VAR SOURCE_DIR PATTERN...)
# sets VAR to the files below SOURCE_DIR whose names match a glob PATTERN
# (*.cc, or * for all), relative to it and sorted. The files are listed when
# the check runs, so a new one is checked at once; the build folders
# (build*, with their Wine prefixes) and .git are not walked.
function(tree_files var source_dir)
  set(found)
  foreach(pattern IN LISTS ARGN)
    file(GLOB top_files LIST_DIRECTORIES false RELATIVE ${source_dir} ${source_dir}/${pattern})
    list(APPEND found ${top_files})
  endforeach()
  file(GLOB tops RELATIVE ${source_dir} ${source_dir}/*)
  foreach(top IN LISTS tops)
    if(IS_DIRECTORY ${source_dir}/${top} AND NOT top MATCHES "^(build.*|\\.git)$")
      foreach(pattern IN LISTS ARGN)
        file(GLOB_RECURSE more RELATIVE ${source_dir} ${source_dir}/${top}/${pattern})
        list(APPEND found ${more})
      endforeach()
    endif()
  endforeach()
  list(SORT found)
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# Runs TOOL with ARGS and then FILES from SOURCE_DIR, and fails with FAILURE
# when it fails; says DONE (after the files' count) when it passes. A tool
# that is not installed fails with the Debian package to install, PACKAGE.
function(check_tree_files)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "SOURCE_DIR;TOOL;PACKAGE;FAILURE;DONE" "ARGS;FILES")
  if(NOT arg_FILES)
    message(FATAL_ERROR "no files to check found under ${arg_SOURCE_DIR}")
  endif()
  if(NOT arg_TOOL)
    message(FATAL_ERROR "${arg_PACKAGE} is not installed (Debian: ${arg_PACKAGE})")
  endif()
  execute_process(COMMAND ${arg_TOOL} ${arg_ARGS} ${arg_FILES}
                  WORKING_DIRECTORY ${arg_SOURCE_DIR} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${arg_FAILURE}")
  endif()
  list(LENGTH arg_FILES count)
  message(STATUS "${count} ${arg_DONE}")
endfunction()
