if(Qt6_FOUND)
    set(dnssd_codec ${PROJECT_SOURCE_DIR}/src/platform/dnssd)
    tarvik_fuzzer(fuzz_dnssd
        SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_dnssd.cpp ${dnssd_codec}/DnsName.cpp
            ${dnssd_codec}/DnsMessage.cpp ${dnssd_codec}/TxtRecord.cpp
        LIBS Qt6::Core Qt6::Network SECONDS 20)
endif()
