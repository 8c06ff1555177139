# BER items, object identifiers and whole SNMP messages as the engine reads them from the network.
tarvik_fuzzer(fuzz_snmp_ber
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_snmp_ber.cpp
        ${PROJECT_SOURCE_DIR}/src/snmp/Ber.cpp ${PROJECT_SOURCE_DIR}/src/snmp/InlineBuffer.cpp
        ${PROJECT_SOURCE_DIR}/src/snmp/SNMPMessage.cpp ${PROJECT_SOURCE_DIR}/src/snmp/VarBindList.cpp
        ${PROJECT_SOURCE_DIR}/src/snmp/TextHelpers.cpp
    SECONDS 20)
