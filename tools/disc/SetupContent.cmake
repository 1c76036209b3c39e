# The setup content of the sample disc: each folder of content/tables becomes
# the tuning table "Resource/<folder>.dat" (one worksheet per CSV file), and
# the scripts of content/Scripts/SetupObjects (in the script language) become
# the set-up script package "Scripts/SetupObjects.sbn" (one script per
# source, named after it).
set(KART_CONTENT_DIR ${PROJECT_SOURCE_DIR}/content)
set(KART_SETUP_OUTPUTS)

file(GLOB KART_TABLE_SHEETS CONFIGURE_DEPENDS ${KART_CONTENT_DIR}/tables/*/*.csv)
set(KART_TABLES)
foreach(sheet ${KART_TABLE_SHEETS})
  get_filename_component(folder ${sheet} DIRECTORY)
  get_filename_component(table ${folder} NAME)
  list(APPEND KART_TABLES ${table})
  list(APPEND KART_SHEETS_${table} ${sheet})
endforeach()
list(REMOVE_DUPLICATES KART_TABLES)
foreach(table ${KART_TABLES})
  set(out ${KART_DISC_DIR}/Resource/${table}.dat)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KART_DISC_DIR}/Resource
    COMMAND kartexcel ${out} ${KART_SHEETS_${table}}
    DEPENDS kartexcel ${KART_SHEETS_${table}}
    COMMENT "Tuning table ${table}")
  list(APPEND KART_SETUP_OUTPUTS ${out})
endforeach()

# Each script is compiled to its assembly text, which the assembler turns
# into the package.
file(GLOB KART_SETUP_SOURCES CONFIGURE_DEPENDS ${KART_CONTENT_DIR}/Scripts/SetupObjects/*.vsc)
set(KART_SETUP_SCRIPTS)
foreach(source ${KART_SETUP_SOURCES})
  get_filename_component(stem ${source} NAME_WE)
  set(assembly ${CMAKE_CURRENT_BINARY_DIR}/SetupObjects/${stem}.vsa)
  add_custom_command(
    OUTPUT ${assembly}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/SetupObjects
    COMMAND vrnc ${source} ${assembly}
    DEPENDS vrnc ${source}
    COMMENT "Compiling ${stem}.vsc")
  list(APPEND KART_SETUP_SCRIPTS ${assembly})
endforeach()
set(out ${KART_DISC_DIR}/Scripts/SetupObjects.sbn)
add_custom_command(
  OUTPUT ${out}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KART_DISC_DIR}/Scripts
  COMMAND vrnasm -p ${out} ${KART_SETUP_SCRIPTS}
  DEPENDS vrnasm ${KART_SETUP_SCRIPTS}
  COMMENT "Set-up script package")
list(APPEND KART_SETUP_OUTPUTS ${out})

add_custom_target(sample_disc_setups ALL DEPENDS ${KART_SETUP_OUTPUTS})
add_dependencies(sample_disc sample_disc_setups)
