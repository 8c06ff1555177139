# MIB module text through the browser's parser and the tree it builds.
tarvik_fuzzer(fuzz_mib_parser
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_mib_parser.cpp
        ${PROJECT_SOURCE_DIR}/src/snmp/MibBrowser.cpp ${PROJECT_SOURCE_DIR}/src/snmp/MibParser.cpp
        ${PROJECT_SOURCE_DIR}/src/snmp/MibTree.cpp ${PROJECT_SOURCE_DIR}/src/snmp/MibReader.cpp
        ${PROJECT_SOURCE_DIR}/src/snmp/MibNode.cpp ${PROJECT_SOURCE_DIR}/src/snmp/InlineBuffer.cpp
        ${PROJECT_SOURCE_DIR}/src/snmp/StringList.cpp ${PROJECT_SOURCE_DIR}/src/snmp/TextHelpers.cpp
        ${PROJECT_SOURCE_DIR}/src/snmp/ComponentBase.cpp
    SECONDS 20)
