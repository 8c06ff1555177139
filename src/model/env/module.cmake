# The icon table: the program's icon names onto the installed icon theme.
qt_add_resources(tarvik_model model_env_resources
    PREFIX "/icons"
    BASE ${PROJECT_SOURCE_DIR}/resources/icons
    FILES ${PROJECT_SOURCE_DIR}/resources/icons/IconThemeMap.plist)
