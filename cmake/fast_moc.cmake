# moc reads every header that a header includes, Qt's own too, for the macros it might have to
# expand. The classes here need none of Qt's (moc knows Q_OBJECT, Q_PROPERTY, Q_SIGNALS and the
# rest by itself), and reading Qt's headers again for each of App's 130-odd headers was nearly all
# of moc's time: 80 CPU-s, before any unit of App could start. tesmaro_fast_moc(<target>...) has
# moc run through a wrapper that passes it only the project's own include folders; the code moc
# writes is the same (compared header by header when this was set up).
get_target_property(TESMARO_REAL_MOC Qt6::moc IMPORTED_LOCATION)
set(TESMARO_MOC_WRAPPER ${CMAKE_BINARY_DIR}/tools/moc_project_includes.sh)
configure_file(${CMAKE_CURRENT_LIST_DIR}/moc_project_includes.sh.in ${TESMARO_MOC_WRAPPER} @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

function(tesmaro_fast_moc)
  set_target_properties(${ARGN} PROPERTIES AUTOMOC_EXECUTABLE ${TESMARO_MOC_WRAPPER})
endfunction()
