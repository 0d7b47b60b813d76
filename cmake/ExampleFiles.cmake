# The files of the examples directory that its README.md lists (the upper-case
# file names it quotes, such as `RC_LOWPASS.CIR`), and the README itself:
# what is installed, whatever else a user has saved in the directory.
function(nodlux_example_files directory result)
  file(READ "${directory}/README.md" readme)
  string(REGEX MATCHALL "`[A-Z0-9_]+\\.[A-Z0-9]+`" quoted "${readme}")
  set(files "README.md")
  foreach(name IN LISTS quoted)
    string(REPLACE "`" "" name "${name}")
    if(NOT EXISTS "${directory}/${name}")
      message(FATAL_ERROR "${directory}/README.md lists ${name}, which is not there")
    endif()
    list(APPEND files "${name}")
  endforeach()
  list(REMOVE_DUPLICATES files)
  set(${result} "${files}" PARENT_SCOPE)
endfunction()
