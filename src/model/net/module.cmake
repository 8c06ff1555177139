# Reverse look-ups on the event loop that can be abandoned at once: c-ares.
pkg_check_modules(CARES REQUIRED IMPORTED_TARGET libcares)
target_link_libraries(tarvik_model PRIVATE PkgConfig::CARES resolv)
