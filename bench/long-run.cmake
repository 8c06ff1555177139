# A long run of the whole program in the lab, sampling its memory, descriptors, threads and
# timers, with a census of its live QObjects loaded beside it (LD_PRELOAD). Run as root:
#   bench/long-run.sh [minutes, default 12] [build folder, default build-bench]
add_library(object-census MODULE ${CMAKE_CURRENT_LIST_DIR}/object-census.cpp)
target_link_libraries(object-census PRIVATE Qt6::Core)
target_include_directories(object-census PRIVATE ${PROJECT_SOURCE_DIR}/tests)
