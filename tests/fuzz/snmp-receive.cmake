# Whole datagrams through the agent's and the trap manager's receive paths.
file(GLOB snmp_receive_sources ${PROJECT_SOURCE_DIR}/src/snmp/*.cpp
    ${PROJECT_SOURCE_DIR}/src/snmp/usm/*.cpp ${PROJECT_SOURCE_DIR}/src/snmp/crypto/*.cpp)
tarvik_fuzzer(fuzz_snmp_receive
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_snmp_receive.cpp ${snmp_receive_sources}
    SECONDS 20)
