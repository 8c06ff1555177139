# Identification tables. "macVendors.plist" is made at build time from the IEEE registry that
# Debian's ieee-data installs (every block size: 24, 28 and 36 bits); the model and host-type
# tables are our own.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ieee_registry_dir /usr/share/ieee-data)
set(ieee_registries
    ${ieee_registry_dir}/oui.csv ${ieee_registry_dir}/mam.csv
    ${ieee_registry_dir}/oui36.csv ${ieee_registry_dir}/iab.csv)
set(mac_vendors_table ${CMAKE_CURRENT_BINARY_DIR}/ident/macVendors.plist)
add_custom_command(OUTPUT ${mac_vendors_table}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/ident
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/make_mac_vendors.py
        --output ${mac_vendors_table} ${ieee_registries}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_mac_vendors.py ${ieee_registries}
    COMMENT "Vendor table from the IEEE registry"
    VERBATIM)
set_source_files_properties(${mac_vendors_table} PROPERTIES QT_RESOURCE_ALIAS macVendors.plist)
qt_add_resources(tarvik_model model_ident_resources
    PREFIX "/"
    BASE ${PROJECT_SOURCE_DIR}/resources/model
    FILES ${mac_vendors_table}
          ${PROJECT_SOURCE_DIR}/resources/model/macModels.plist
          ${PROJECT_SOURCE_DIR}/resources/model/hostTypes.plist)
