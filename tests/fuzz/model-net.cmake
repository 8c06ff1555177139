if(Qt6_FOUND)
    tarvik_fuzzer(fuzz_net_tools
        SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_net_tools.cpp
                ${PROJECT_SOURCE_DIR}/src/model/net/ZQNetTools.cpp
                ${PROJECT_SOURCE_DIR}/src/model/net/ZQIPStringTools.cpp
                ${PROJECT_SOURCE_DIR}/src/platform/Logging.cpp
        LIBS Qt6::Core SECONDS 10)
endif()
