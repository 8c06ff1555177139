# The export templates, and the Mustache engine that fills them.
find_package(mstch REQUIRED)
target_link_libraries(tarvik_scan PUBLIC mstch::mstch)
qt_add_resources(tarvik_scan export_templates
    PREFIX "/export"
    BASE ${PROJECT_SOURCE_DIR}/resources/scan/export
    FILES
        ${PROJECT_SOURCE_DIR}/resources/scan/export/plainPrintNetworkScanTemplate.txt
        ${PROJECT_SOURCE_DIR}/resources/scan/export/ScanExportFullViewTemplate.mustache
        ${PROJECT_SOURCE_DIR}/resources/scan/export/ScanExportCSVTemplate.mustache)
