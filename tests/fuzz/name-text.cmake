if(Qt6_FOUND)
    tarvik_fuzzer(fuzz_name_text
        SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_name_text.cpp
                ${PROJECT_SOURCE_DIR}/src/model/entities/NameText.cpp
                ${PROJECT_SOURCE_DIR}/src/platform/dnssd/DnsName.cpp
        LIBS Qt6::Core SECONDS 10)
endif()
