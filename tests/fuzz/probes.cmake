# ICMP datagrams and NetBIOS node-status replies as the scan probes read them.
if(Qt6_FOUND)
    tarvik_fuzzer(fuzz_probes_icmp
        SOURCES ${PROJECT_SOURCE_DIR}/tests/scan/probes/fuzz/fuzz_probes_icmp.cpp
            ${PROJECT_SOURCE_DIR}/src/scan/probes/IcmpPacket.cpp
        LIBS Qt6::Core SECONDS 20)
    tarvik_fuzzer(fuzz_probes_netbios
        SOURCES ${PROJECT_SOURCE_DIR}/tests/scan/probes/fuzz/fuzz_probes_netbios.cpp
            ${PROJECT_SOURCE_DIR}/src/scan/probes/NetbiosNodeStatus.cpp
        LIBS Qt6::Core SECONDS 20)
endif()
