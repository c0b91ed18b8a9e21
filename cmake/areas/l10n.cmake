# Message catalogue: typed accessors generated from the key registry and the
# per-locale JSON texts; the same script checks the data as a test.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(VELQUIN_L10N_DIR ${CMAKE_SOURCE_DIR}/l10n)
set(VELQUIN_L10N_GENERATOR ${CMAKE_SOURCE_DIR}/tools/l10n/generate_catalogue.py)
set(VELQUIN_L10N_OUT ${CMAKE_BINARY_DIR}/generated/l10n)
file(GLOB VELQUIN_L10N_DATA CONFIGURE_DEPENDS ${VELQUIN_L10N_DIR}/*.json)

add_custom_command(
  OUTPUT ${VELQUIN_L10N_OUT}/app_localizations.h ${VELQUIN_L10N_OUT}/app_localizations.cpp
  COMMAND Python3::Interpreter ${VELQUIN_L10N_GENERATOR}
          --l10n-dir ${VELQUIN_L10N_DIR}
          --header ${VELQUIN_L10N_OUT}/app_localizations.h
          --source ${VELQUIN_L10N_OUT}/app_localizations.cpp
  DEPENDS ${VELQUIN_L10N_GENERATOR} ${VELQUIN_L10N_DATA}
  COMMENT "Generating the message catalogue"
  VERBATIM)

target_sources(app_base PRIVATE ${VELQUIN_L10N_OUT}/app_localizations.h ${VELQUIN_L10N_OUT}/app_localizations.cpp)
# The generated accessors are thousands of one-line bodies: no precompiled header needed.
set_source_files_properties(${VELQUIN_L10N_OUT}/app_localizations.cpp PROPERTIES SKIP_PRECOMPILE_HEADERS ON)

if(BUILD_TESTING)
  add_test(NAME l10n_data_check
           COMMAND Python3::Interpreter ${VELQUIN_L10N_GENERATOR} --l10n-dir ${VELQUIN_L10N_DIR} --check)
  add_test(NAME l10n_generator_tests COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/l10n/generate_catalogue_test.py)
endif()
