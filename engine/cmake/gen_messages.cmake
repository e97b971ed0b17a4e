# Message catalogue: engine/data/messages.tsv (one row per text key, one column
# per language) is compiled into constant tables; nothing is read at run time.
# The generator checks the data file and fails the build, naming the line,
# when it is malformed. The format is described in gen_messages.py.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(QX_MESSAGES_TSV ${CMAKE_CURRENT_SOURCE_DIR}/data/messages.tsv)
set(QX_MESSAGES_OUT ${CMAKE_CURRENT_BINARY_DIR}/generated)
add_custom_command(
  OUTPUT ${QX_MESSAGES_OUT}/MessageCatalogueData.cpp ${QX_MESSAGES_OUT}/MessageCatalogueData.h
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/gen_messages.py ${QX_MESSAGES_TSV} ${QX_MESSAGES_OUT}
  DEPENDS ${QX_MESSAGES_TSV} ${CMAKE_CURRENT_LIST_DIR}/gen_messages.py
  COMMENT "Compiling the message catalogue"
  VERBATIM)

list(APPEND QX_GENERATED_SOURCES
  ${QX_MESSAGES_OUT}/MessageCatalogueData.cpp ${QX_MESSAGES_OUT}/MessageCatalogueData.h)
list(APPEND QX_GENERATED_INCLUDE_DIRS ${QX_MESSAGES_OUT})
