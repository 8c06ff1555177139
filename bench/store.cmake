# The object store beside plain prepared SQLite statements in the same run:
#   build/bench/store-bench [rounds, default 5] [hosts, default: 1,000 and then 10,000]
add_executable(store-bench ${CMAKE_CURRENT_LIST_DIR}/store-bench.cpp)
target_link_libraries(store-bench PRIVATE tarvik_model)
