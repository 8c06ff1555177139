# BER items and object identifiers as the SNMP engine reads them from the network.
tarvik_fuzzer(fuzz_snmp_ber
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_snmp_ber.cpp
        ${PROJECT_SOURCE_DIR}/src/snmp/Ber.cpp ${PROJECT_SOURCE_DIR}/src/snmp/InlineBuffer.cpp
    SECONDS 20)
