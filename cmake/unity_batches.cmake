# Unity batches written by us. Units that read the same heavy headers and instantiate the same
# templates (Qt, QCoro tasks, JSON, GoogleTest) are compiled a few at a time in one batch, which
# is most of the saving of a unity build. Two choices differ from CMake's own unity build:
# - a batch includes each file by its path below the source folder, so that the compiler cache
#   finds the same batch (and every __FILE__ in it) in any clone of the project;
# - batches never span folders, so a file added to one folder can only change the batches of
#   that folder: names in anonymous namespaces must be unique among the files of a folder that
#   share a batch, and a collision shows up in the build of whoever added the file.
#
# tesmaro_unity_batches(<out-var> <name> <batch-size> <sources>...) writes the batches under the
# current binary folder and answers their paths. It marks the sources HEADER_FILE_ONLY: added to
# the target next to the batches, moc and editors still see them, and they are compiled only
# through their batch.
function(tesmaro_unity_batches out_var name size)
  set(by_folder)
  foreach(source IN LISTS ARGN)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
    get_filename_component(folder ${relative} DIRECTORY)
    string(MAKE_C_IDENTIFIER "${folder}" key)
    if(NOT DEFINED files_${key})
      list(APPEND by_folder ${key})
      set(folder_${key} ${folder})
    endif()
    list(APPEND files_${key} ${relative})
  endforeach()
  set(batches)
  foreach(key IN LISTS by_folder)
    list(SORT files_${key})
    set(content "")
    set(count 0)
    set(index 0)
    list(LENGTH files_${key} total)
    set(seen 0)
    foreach(relative IN LISTS files_${key})
      string(APPEND content "#include \"${relative}\"\n")
      math(EXPR count "${count} + 1")
      math(EXPR seen "${seen} + 1")
      if(count EQUAL size OR seen EQUAL total)
        set(batch ${CMAKE_CURRENT_BINARY_DIR}/unity/${name}/${key}_${index}.cpp)
        file(CONFIGURE OUTPUT ${batch}
          CONTENT "// Generated: unity batch ${index} of ${name} in ${folder_${key}}/.\n${content}")
        list(APPEND batches ${batch})
        set(content "")
        set(count 0)
        math(EXPR index "${index} + 1")
      endif()
    endforeach()
  endforeach()
  set_source_files_properties(${ARGN} PROPERTIES HEADER_FILE_ONLY ON)
  set(${out_var} ${batches} PARENT_SCOPE)
endfunction()
