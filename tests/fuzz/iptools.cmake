# The kernel's wireless-device replies as the wake-capability check reads them.
if(Qt6_FOUND)
    tarvik_fuzzer(fuzz_iptools_wiphy
        SOURCES ${PROJECT_SOURCE_DIR}/tests/iptools/fuzz/fuzz_iptools_wiphy.cpp
            ${PROJECT_SOURCE_DIR}/src/iptools/WiphyReplies.cpp
        LIBS Qt6::Core SECONDS 20)
endif()
