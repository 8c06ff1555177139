# Received messages of every version through the codec, and SNMPv3 on its own: header and
# security parameters, the security checks with digest verification, timeliness, and the
# decryption and reading of the scoped PDU.
file(GLOB snmp_crypto_sources ${PROJECT_SOURCE_DIR}/src/snmp/crypto/*.cpp)
tarvik_fuzzer(fuzz_snmp_v3
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_snmp_v3.cpp
        ${PROJECT_SOURCE_DIR}/src/snmp/SNMPMessage.cpp ${PROJECT_SOURCE_DIR}/src/snmp/VarBindList.cpp
        ${PROJECT_SOURCE_DIR}/src/snmp/usm/UsmMessageCodec.cpp
        ${PROJECT_SOURCE_DIR}/src/snmp/usm/V3Message.cpp
        ${PROJECT_SOURCE_DIR}/src/snmp/usm/UsmSecurity.cpp
        ${PROJECT_SOURCE_DIR}/src/snmp/usm/UsmUser.cpp
        ${PROJECT_SOURCE_DIR}/src/snmp/usm/UsmClock.cpp
        ${PROJECT_SOURCE_DIR}/src/snmp/usm/SaltCounter.cpp
        ${snmp_crypto_sources}
        ${PROJECT_SOURCE_DIR}/src/snmp/Ber.cpp ${PROJECT_SOURCE_DIR}/src/snmp/InlineBuffer.cpp
        ${PROJECT_SOURCE_DIR}/src/snmp/ComponentBase.cpp
        ${PROJECT_SOURCE_DIR}/src/snmp/TextHelpers.cpp
    SECONDS 20)
