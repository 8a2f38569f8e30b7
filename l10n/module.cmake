# Interface strings: the wordings are data (l10n/data/*.tsv); a generator turns them into the
# getters of S and the tables behind them at build time.
find_program(TESMARO_PYTHON3 NAMES python3 HINTS /usr/bin REQUIRED)
file(GLOB TESMARO_L10N_DATA CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/l10n/data/*.tsv)
set(TESMARO_L10N_OUT ${CMAKE_BINARY_DIR}/generated/l10n)
add_custom_command(
  OUTPUT ${TESMARO_L10N_OUT}/s_getters.inc ${TESMARO_L10N_OUT}/string_tables_data.cpp
  COMMAND ${TESMARO_PYTHON3} ${CMAKE_SOURCE_DIR}/l10n/generate_strings.py
          ${CMAKE_SOURCE_DIR}/l10n/data ${TESMARO_L10N_OUT}
  DEPENDS ${CMAKE_SOURCE_DIR}/l10n/generate_strings.py ${TESMARO_L10N_DATA}
  COMMENT "Generating the interface string tables"
  VERBATIM)
target_sources(App PRIVATE ${TESMARO_L10N_OUT}/s_getters.inc ${TESMARO_L10N_OUT}/string_tables_data.cpp)
