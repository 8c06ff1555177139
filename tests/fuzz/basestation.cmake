# Replies of a base station under every reply key, and the port-mapping tool's output.
find_package(Qt6 6.4 COMPONENTS Gui)
if(Qt6_FOUND AND TARGET Qt6::Gui)
    file(GLOB basestation_fuzz_engine CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/src/snmp/*.cpp ${PROJECT_SOURCE_DIR}/src/snmp/usm/*.cpp
        ${PROJECT_SOURCE_DIR}/src/snmp/crypto/*.cpp ${PROJECT_SOURCE_DIR}/src/snmp/qt/*.cpp)
    file(GLOB basestation_fuzz_model CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/basestation/*.cpp)
    # The naming from the program's store is left out: the fuzzer names nothing.
    list(FILTER basestation_fuzz_model EXCLUDE REGEX "APBSClientNaming\\.cpp$")
    # The device keeps its community in the keychain and the settings: not needed here.
    list(FILTER basestation_fuzz_model EXCLUDE REGEX "ZedAdedIzuvu(Device|Discovery)\\.cpp$")
    file(GLOB basestation_fuzz_dnssd CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/dnssd/*.cpp)
    set(basestation_fuzz_platform
        ${PROJECT_SOURCE_DIR}/src/platform/ChildProcess.cpp
        ${PROJECT_SOURCE_DIR}/src/platform/Dispatch.cpp
        ${PROJECT_SOURCE_DIR}/src/platform/Logging.cpp
        ${PROJECT_SOURCE_DIR}/src/platform/NotificationCenter.cpp
        ${PROJECT_SOURCE_DIR}/src/model/net/ZQWiFiHelpers.cpp
        ${PROJECT_SOURCE_DIR}/src/platform/PropertyList.cpp
        ${PROJECT_SOURCE_DIR}/src/model/net/ZQIPStringTools.cpp
        ${PROJECT_SOURCE_DIR}/src/model/net/ZQNetTools.cpp
        ${basestation_fuzz_dnssd})
    tarvik_fuzzer(fuzz_basestation_replies
        SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_basestation_replies.cpp
            ${basestation_fuzz_model} ${basestation_fuzz_engine} ${basestation_fuzz_platform}
        LIBS Qt6::Gui Qt6::Core Qt6::Network SECONDS 15)
    tarvik_fuzzer(fuzz_natutil_output
        SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_natutil_output.cpp
            ${basestation_fuzz_model} ${basestation_fuzz_engine} ${basestation_fuzz_platform}
        LIBS Qt6::Gui Qt6::Core Qt6::Network SECONDS 10)
    # A station's TXT record into the device's fields (the device without its keychain).
    set(basestation_fuzz_device ${basestation_fuzz_model}
        ${PROJECT_SOURCE_DIR}/src/basestation/ZedAdedIzuvuDevice.cpp
        ${PROJECT_SOURCE_DIR}/src/platform/UserDefaults.cpp)
    tarvik_fuzzer(fuzz_basestation_txt
        SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_basestation_txt.cpp
            ${basestation_fuzz_device} ${basestation_fuzz_engine} ${basestation_fuzz_platform}
        LIBS Qt6::Gui Qt6::Core Qt6::Network SECONDS 10)
endif()
