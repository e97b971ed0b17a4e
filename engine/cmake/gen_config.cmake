# The configuration key table: data/config_keys.tsv compiled into
# qx::coreres::ConfigurationTable (declared in src/coreres/ConfigurationTable.h).
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(QX_CONFIG_KEYS_DATA ${CMAKE_CURRENT_SOURCE_DIR}/data/config_keys.tsv)
set(QX_CONFIG_KEYS_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/generated/ConfigurationTable.cpp)

add_custom_command(
  OUTPUT ${QX_CONFIG_KEYS_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/gen_config.py
          ${QX_CONFIG_KEYS_DATA} ${QX_CONFIG_KEYS_SOURCE}
  DEPENDS ${QX_CONFIG_KEYS_DATA} ${CMAKE_CURRENT_LIST_DIR}/gen_config.py
  COMMENT "Generating the configuration key table"
  VERBATIM)

list(APPEND QX_GENERATED_SOURCES ${QX_CONFIG_KEYS_SOURCE})
