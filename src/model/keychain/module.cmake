# The keychain talks to the Secret Service through its own client library, libsecret; Qt D-Bus
# only asks the session bus whether a Secret Service is there.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
find_package(Qt6 REQUIRED COMPONENTS DBus)
target_link_libraries(tarvik_model PRIVATE PkgConfig::LIBSECRET Qt6::DBus)
