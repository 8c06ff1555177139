# nl80211 replies (interfaces, scan results, survey, scan events) as the Wi-Fi scanner reads them.
if(Qt6_FOUND)
    tarvik_fuzzer(fuzz_wifi_nl80211
        SOURCES ${PROJECT_SOURCE_DIR}/tests/wifi/fuzz/fuzz_wifi_nl80211.cpp
            ${PROJECT_SOURCE_DIR}/src/wifi/Nl80211Messages.cpp
            ${PROJECT_SOURCE_DIR}/src/model/net/ZQWiFiHelpers.cpp
        LIBS Qt6::Core SECONDS 20)
endif()
