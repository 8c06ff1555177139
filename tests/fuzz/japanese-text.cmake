# Shift-JIS, ISO-2022-JP, Base64 and MIME encoded words of mail headers.
tarvik_fuzzer(fuzz_japanese_text
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_japanese_text.cpp
        ${PROJECT_SOURCE_DIR}/src/snmp/JapaneseText.cpp ${PROJECT_SOURCE_DIR}/src/snmp/InlineBuffer.cpp
    SECONDS 20)
