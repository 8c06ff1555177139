# Helpers shared by every folder's CMakeLists.txt.

# tarvik_library(<target> [DIRS <subfolders...>] [LIBS <deps...>] [PCH])
# One static library per source folder: every .cpp/.h below the listed folders (default: the
# current folder, recursively), linked publicly to LIBS. The include root is src/, so headers
# are included as "platform/NotificationCenter.h", "model/net/ZQNetTools.h" and so on.
function(tarvik_library target)
    cmake_parse_arguments(ARG "PCH" "" "DIRS;LIBS;EXCLUDE" ${ARGN})
    if(NOT ARG_DIRS)
        set(ARG_DIRS .)
    endif()
    set(sources)
    foreach(d ${ARG_DIRS})
        file(GLOB_RECURSE found CONFIGURE_DEPENDS
            ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.h
            ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.c ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.qrc)
        list(APPEND sources ${found})
    endforeach()
    foreach(ex ${ARG_EXCLUDE})
        list(FILTER sources EXCLUDE REGEX "${ex}")
    endforeach()
    if(NOT sources)
        # A folder whose code has not landed yet still gives a target to link against.
        set(stub ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
        file(WRITE ${stub} "// empty\n")
        list(APPEND sources ${stub})
    endif()
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
    if(ARG_PCH)
        tarvik_use_qt_pch(${target})
    endif()
endfunction()

# tarvik_test(<name> SOURCES <files...> LIBS <deps...> [LAB] [LABELS <labels...>] [TIMEOUT <s>])
# A Qt Test executable registered with CTest under its own name. Tests run with the offscreen
# platform and their own settings and data folders (the harness sets HOME and XDG_* per run).
# LAB marks a test that brings up the network lab: it runs through scripts/lab/lab-test.sh, in
# namespaces of its own with a lab of its own, so lab tests run at the same time.
function(tarvik_test name)
    cmake_parse_arguments(ARG "LAB" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    if(ARG_LAB)
        list(APPEND ARG_LABELS lab)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    # Same Qt modules as tarvik_test_pch, so the shared precompiled header stays valid.
    target_link_libraries(${name} PRIVATE Qt6::Test Qt6::Widgets Qt6::Network ${ARG_LIBS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    if(TARVIK_SANITIZE)
        # The test's own sources only: the generated moc units need none of it, and the Qt Test
        # header it brings costs seconds in each of them.
        foreach(source ${ARG_SOURCES})
            get_source_file_property(options ${source} COMPILE_OPTIONS)
            if(NOT options MATCHES "SanitizedWaits")
                set_property(SOURCE ${source} APPEND PROPERTY COMPILE_OPTIONS
                    -include ${PROJECT_SOURCE_DIR}/tests/SanitizedWaits.h)
            endif()
        endforeach()
        # The test's code compiles without optimisation, in less than half the time. Checked
        # all the same but for UndefinedBehaviorSanitizer's object-size check, which needs the
        # optimiser (clang leaves it out at -O0); the program's code it tests keeps -O1 and
        # every check.
        target_compile_options(${name} PRIVATE -O0)
    endif()
    if(TARGET tarvik_test_pch)
        target_precompile_headers(${name} REUSE_FROM tarvik_test_pch)
        if(TARVIK_TEST_PCH)
            set_target_properties(${name} PROPERTIES DISABLE_PRECOMPILE_HEADERS OFF)
        endif()
    endif()
    # Besides its usual output, each test records its results in Qt Test's XML format, where
    # scripts/test-skips.py counts the functions that skipped.
    set(results_dir ${PROJECT_BINARY_DIR}/test-results)
    file(MAKE_DIRECTORY ${results_dir})
    set(outputs -o -,txt -o ${results_dir}/${name}.xml,xml)
    if(ARG_LAB)
        add_test(NAME ${name}
            COMMAND ${PROJECT_SOURCE_DIR}/scripts/lab/lab-test.sh $<TARGET_FILE:${name}> ${outputs})
    else()
        add_test(NAME ${name} COMMAND ${name} ${outputs})
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    # Qt Test's own watchdog ends a test function (all its data rows together) after five
    # minutes; a test given longer by CTest gets as long per function.
    math(EXPR function_timeout_ms "${ARG_TIMEOUT} * 1000")
    # The net-snmp tools a test starts keep their engine state in a folder of that test's own.
    # In one folder for the whole run, tools of tests running at the same time rewrite one file
    # under each other, and a tool that reads it half written fails every v3 request.
    set(snmp_state ${PROJECT_BINARY_DIR}/test-state/${name}/snmp)
    file(MAKE_DIRECTORY ${snmp_state})
    # The tests allowed longest start first (CTest runs the costliest first): with lab tests
    # running side by side, one long test started last would make the whole run wait for it.
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        COST ${ARG_TIMEOUT}
        LABELS "${ARG_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=${function_timeout_ms};TARVIK_SOURCE_DIR=${PROJECT_SOURCE_DIR};TARVIK_BUILD_DIR=${PROJECT_BINARY_DIR};SNMP_PERSISTENT_DIR=${snmp_state}")
endfunction()

# tarvik_fuzzer(<name> SOURCES <files...> [LIBS <deps...>] [SECONDS <n>])
# Only in the clang fuzz build: a libFuzzer binary under ASan and UBSan, run briefly by CTest
# over its seed corpus folder tests/fuzz/corpus/<name> (when present).
function(tarvik_fuzzer name)
    cmake_parse_arguments(ARG "" "SECONDS" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_SECONDS)
        set(ARG_SECONDS 20)
    endif()
    # The program's sources a fuzzer names are compiled once for every fuzzer that names them:
    # one object library per source (the snmp engine alone is in five fuzzers), linked with the
    # libraries of every fuzzer that uses it.
    set(fuzz_flags -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -g -O1)
    set(own_sources)
    set(shared_objects)
    foreach(source ${ARG_SOURCES})
        string(FIND "${source}" "${PROJECT_SOURCE_DIR}/src/" at)
        if(NOT at EQUAL 0)
            list(APPEND own_sources ${source})
            continue()
        endif()
        string(MD5 key "${source}")
        string(SUBSTRING "${key}" 0 12 key)
        set(objects tarvik_fuzz_objects_${key})
        if(NOT TARGET ${objects})
            add_library(${objects} OBJECT ${source})
            target_include_directories(${objects} PRIVATE ${PROJECT_SOURCE_DIR}/src)
            target_compile_options(${objects} PRIVATE ${fuzz_flags})
        endif()
        target_link_libraries(${objects} PRIVATE ${ARG_LIBS})
        list(APPEND shared_objects $<TARGET_OBJECTS:${objects}>)
    endforeach()
    add_executable(${name} ${own_sources} ${shared_objects})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -g -O1)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    set(corpus ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name})
    set(work ${PROJECT_BINARY_DIR}/fuzz-corpus/${name})
    add_test(NAME ${name}
        COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
            sh -c "mkdir -p '${work}' && exec \"$0\" -max_total_time=${ARG_SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 '${work}' $([ -d '${corpus}' ] && echo '${corpus}')"
            $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS fuzz)
endfunction()

# Every child folder of the current one that has its own CMakeLists.txt.
function(tarvik_add_child_folders)
    file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(child ${children})
        get_filename_component(leaf ${child} NAME)
        if(leaf STREQUAL "fuzz")
            continue()
        endif()
        if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# Precompiled Qt headers for the Qt-based libraries and the tests.
function(tarvik_use_qt_pch target)
    target_precompile_headers(${target} PRIVATE
        <QObject> <QString> <QStringList> <QVariant> <QVariantMap> <QHash> <QList> <QMap>
        <QByteArray> <QDateTime> <QPointer> <QTimer> <QDebug> <QLoggingCategory> <QHostAddress>
        <memory> <vector> <string> <functional> <optional>)
endfunction()

# Every target of the build runs moc through cmake/moc-lean.sh.in, which leaves the compiler's
# own include folders out (the script says why), once moc through it has written what moc alone
# writes for a class that needs Qt's headers. Called once, deferred to the end of the folder
# that finds Qt (the top folder, or the fuzz build's own), for every target below it.
function(tarvik_lean_moc)
    if(NOT TARGET Qt6::moc OR NOT TARGET Qt6::Core)
        return()
    endif()
    get_target_property(TARVIK_REAL_MOC Qt6::moc IMPORTED_LOCATION)
    # Qt's folders are those its targets name. The folders left out are the compiler's own, as
    # CMake found them, less Qt's and this project's.
    set(qt_folders)
    get_directory_property(imported IMPORTED_TARGETS)
    foreach(target ${imported})
        if(target MATCHES "^Qt6::")
            get_target_property(folders ${target} INTERFACE_INCLUDE_DIRECTORIES)
            if(folders)
                list(APPEND qt_folders ${folders})
            endif()
        endif()
    endforeach()
    set(left_out)
    set(patterns)
    foreach(folder ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
        cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${folder}" in_source)
        cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${folder}" in_build)
        if(NOT folder IN_LIST qt_folders AND NOT in_source AND NOT in_build)
            list(APPEND left_out ${folder})
            string(REPLACE "'" "'\\''" quoted "-I${folder}")
            list(APPEND patterns "'${quoted}'")
        endif()
    endforeach()
    if(NOT left_out)
        return()
    endif()
    list(JOIN patterns " | " TARVIK_MOC_LEFT_OUT)
    set(wrapper ${PROJECT_BINARY_DIR}/moc-lean)
    # Written only when its text changes: moc runs again for every file when its program is
    # newer than what it made.
    configure_file(${PROJECT_SOURCE_DIR}/cmake/moc-lean.sh.in ${wrapper} @ONLY
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
        WORLD_READ WORLD_EXECUTE)
    tarvik_moc_writes_as_plain_moc(same ${wrapper} "${TARVIK_REAL_MOC}")
    if(NOT same)
        message(WARNING "moc without the compiler's include folders (${left_out}) does not "
            "write what moc alone writes for a class with QObject-pointer arguments: moc runs "
            "with every folder, which takes longer")
        return()
    endif()
    set(folders ${CMAKE_CURRENT_SOURCE_DIR})
    while(folders)
        list(POP_FRONT folders folder)
        get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target ${targets})
            get_target_property(automoc ${target} AUTOMOC)
            if(automoc)
                set_property(TARGET ${target} PROPERTY AUTOMOC_EXECUTABLE ${wrapper})
            endif()
        endforeach()
        get_property(children DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${children})
    endwhile()
endfunction()

# Sets <result> to whether <wrapper> writes byte for byte what <moc> writes for a class whose
# signals take pointers to a QObject class of Qt's, given what AUTOMOC gives moc: the target's
# folders (Qt Core's here), the compiler's own folders and its predefined macros. moc registers
# such an argument's type only when it has read the class in Qt's headers; without them it
# says nothing and leaves the registration out.
function(tarvik_moc_writes_as_plain_moc result wrapper moc)
    set(${result} FALSE PARENT_SCOPE)
    set(check ${PROJECT_BINARY_DIR}/moc-lean-check)
    file(WRITE ${check}/MocLeanCheck.h [=[
#include <QObject>
#include <QTimer>

class MocLeanCheck : public QObject
{
    Q_OBJECT
signals:
    void objectChanged(QObject *object);
    void timerChanged(QTimer *timer);
};
]=])
    set(args)
    get_target_property(core_folders Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
    foreach(folder ${core_folders} ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
        if(NOT folder MATCHES "\\$<")
            list(APPEND args -I${folder})
        endif()
    endforeach()
    if(CMAKE_CXX_COMPILER_PREDEFINES_COMMAND)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER_PREDEFINES_COMMAND}
            OUTPUT_FILE ${check}/moc_predefs.h RESULT_VARIABLE status ERROR_QUIET)
        if(status EQUAL 0)
            list(APPEND args --include ${check}/moc_predefs.h)
        endif()
    endif()
    foreach(run lean plain)
        if(run STREQUAL lean)
            set(program ${wrapper})
        else()
            set(program ${moc})
        endif()
        file(REMOVE ${check}/${run}.cpp)
        execute_process(COMMAND ${program} ${args} ${check}/MocLeanCheck.h -o ${check}/${run}.cpp
            WORKING_DIRECTORY ${check} RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
        if(NOT status EQUAL 0 OR NOT EXISTS ${check}/${run}.cpp)
            return()
        endif()
        file(SHA256 ${check}/${run}.cpp ${run})
    endforeach()
    if(lean STREQUAL plain)
        set(${result} TRUE PARENT_SCOPE)
    endif()
endfunction()
