# Lists the tree's files for the checks that run over all of them
# (check-format.cmake, check-shell.cmake): include() it, then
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
