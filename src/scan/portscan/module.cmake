# The port-scan preset tables, made at build time from the system's service names.
set(presets_dir ${CMAKE_CURRENT_BINARY_DIR}/portscan)
set(presets_files
    ${presets_dir}/PortscanPresetsDefault.plist
    ${presets_dir}/PortscanPresetsDefault_de.plist
    ${presets_dir}/PortscanPresetsDefault_zhs.plist)
add_custom_command(OUTPUT ${presets_files}
    COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/portscan/make_portscan_presets.py /etc/services ${presets_dir}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/portscan/make_portscan_presets.py
    COMMENT "Port-scan preset tables")
set_source_files_properties(${presets_files} PROPERTIES GENERATED TRUE)
qt_add_resources(tarvik_scan portscan_presets
    PREFIX "/"
    BASE ${presets_dir}
    FILES ${presets_files})
qt_add_resources(tarvik_scan portscan_favourites
    PREFIX "/"
    BASE ${PROJECT_SOURCE_DIR}/resources/scan
    FILES ${PROJECT_SOURCE_DIR}/resources/scan/portscanFavouritsData.plist)
