if(Qt6_FOUND)
    tarvik_fuzzer(fuzz_plist
        SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_plist.cpp ${PROJECT_SOURCE_DIR}/src/platform/PropertyList.cpp
        LIBS Qt6::Core SECONDS 15)
endif()
