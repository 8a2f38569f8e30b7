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
  tesmaro_write_unity_batches(batches ${name} ${size} FALSE ${ARGN})
  set(${out_var} ${batches} PARENT_SCOPE)
endfunction()

# The same, but small folders share a batch: whole folders, in the order of their paths, go into
# one batch while it holds at most <batch-size> files (a larger folder has batches of its own). A
# unit's fixed cost (the precompiled header, the templates every test instantiates, their code)
# was most of the cost of a batch of two or three test files. Names in anonymous namespaces must
# then be unique among the folders that share a batch; a file added to a folder can move the
# folders after it to other batches.
function(tesmaro_packed_unity_batches out_var name size)
  tesmaro_write_unity_batches(batches ${name} ${size} TRUE ${ARGN})
  set(${out_var} ${batches} PARENT_SCOPE)
endfunction()

function(tesmaro_write_unity_batches out_var name size pack)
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
  # With packing, the folders small enough to share are gathered first, then written as one.
  set(pending "")
  set(pending_count 0)
  set(pending_index 0)
  foreach(key IN LISTS by_folder)
    list(SORT files_${key})
    list(LENGTH files_${key} total)
    if(pack AND total LESS_EQUAL size)
      math(EXPR together "${pending_count} + ${total}")
      if(together GREATER size)
        tesmaro_write_one_batch(batch ${name} packed_${pending_index}
          "// Generated: unity batch ${pending_index} of ${name}, small folders together.\n${pending}")
        list(APPEND batches ${batch})
        math(EXPR pending_index "${pending_index} + 1")
        set(pending "")
        set(together ${total})
      endif()
      foreach(relative IN LISTS files_${key})
        string(APPEND pending "#include \"${relative}\"\n")
      endforeach()
      set(pending_count ${together})
      continue()
    endif()
    set(content "")
    set(count 0)
    set(index 0)
    set(seen 0)
    foreach(relative IN LISTS files_${key})
      string(APPEND content "#include \"${relative}\"\n")
      math(EXPR count "${count} + 1")
      math(EXPR seen "${seen} + 1")
      if(count EQUAL size OR seen EQUAL total)
        tesmaro_write_one_batch(batch ${name} ${key}_${index}
          "// Generated: unity batch ${index} of ${name} in ${folder_${key}}/.\n${content}")
        list(APPEND batches ${batch})
        set(content "")
        set(count 0)
        math(EXPR index "${index} + 1")
      endif()
    endforeach()
  endforeach()
  if(NOT pending STREQUAL "")
    tesmaro_write_one_batch(batch ${name} packed_${pending_index}
      "// Generated: unity batch ${pending_index} of ${name}, small folders together.\n${pending}")
    list(APPEND batches ${batch})
  endif()
  set_source_files_properties(${ARGN} PROPERTIES HEADER_FILE_ONLY ON)
  set(${out_var} ${batches} PARENT_SCOPE)
endfunction()

function(tesmaro_write_one_batch out_var name key content)
  set(batch ${CMAKE_CURRENT_BINARY_DIR}/unity/${name}/${key}.cpp)
  file(CONFIGURE OUTPUT ${batch} CONTENT "${content}")
  set(${out_var} ${batch} PARENT_SCOPE)
endfunction()
