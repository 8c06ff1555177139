# The shared views' own drawings: the chart frame's nine-part plates and the status lights.
file(GLOB ui_widgets_art CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/ui/widgets/*.svg)
qt_add_resources(tarvik_ui ui_widgets_resources
    PREFIX "/ui/widgets"
    BASE ${PROJECT_SOURCE_DIR}/resources/ui/widgets
    FILES ${ui_widgets_art})
