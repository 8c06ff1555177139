# The external-address page of the network details.
if(Qt6_FOUND)
    tarvik_fuzzer(fuzz_external_address
        SOURCES ${PROJECT_SOURCE_DIR}/tests/ui/scanner/fuzz/fuzz_external_address.cpp
                ${PROJECT_SOURCE_DIR}/src/ui/scanner/ExternalAddressPage.cpp
        LIBS Qt6::Core SECONDS 10)
endif()
