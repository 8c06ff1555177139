# The keychain stands on QtKeychain over the Secret Service, and on Qt D-Bus for the parts of
# the Secret Service that QtKeychain does not reach (whether one is there, listing items).
find_package(Qt6Keychain REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS DBus)
target_link_libraries(tarvik_model PRIVATE Qt6Keychain::Qt6Keychain Qt6::DBus)
