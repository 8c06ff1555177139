# Tables of the data model. "ports.plist" is made at build time from the system's service
# names (/etc/services, from Debian's netbase); "servicesData.plist" is our own table of
# Bonjour service types.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ports_table ${CMAKE_CURRENT_BINARY_DIR}/entities/ports.plist)
add_custom_command(OUTPUT ${ports_table}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/entities
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/make_ports_table.py
        --output ${ports_table} /etc/services
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_ports_table.py /etc/services
    COMMENT "Port table from /etc/services"
    VERBATIM)
set_source_files_properties(${ports_table} PROPERTIES QT_RESOURCE_ALIAS ports.plist)
qt_add_resources(tarvik_model model_entities_resources
    PREFIX "/"
    BASE ${PROJECT_SOURCE_DIR}/resources/model
    FILES ${ports_table} ${PROJECT_SOURCE_DIR}/resources/model/servicesData.plist
        ${PROJECT_SOURCE_DIR}/resources/model/IconPickerData.plist)
