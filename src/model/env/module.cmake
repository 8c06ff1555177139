# The icon table: the program's icon names onto the installed icon theme, and our own drawings
# that the table names by their resource path.
file(GLOB model_env_drawings CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/icons/drawn/*.svg)
qt_add_resources(tarvik_model model_env_resources
    PREFIX "/icons"
    BASE ${PROJECT_SOURCE_DIR}/resources/icons
    FILES ${PROJECT_SOURCE_DIR}/resources/icons/IconThemeMap.plist ${model_env_drawings})
