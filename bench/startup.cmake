# The program's start with a long history (500 scans of 50 hosts) beside an empty store: time
# until the main window has painted the last scan's rows, and peak resident memory. It starts
# the program, so it runs only in the lab (as root):
#   bench/startup.sh [build folder, default build-bench] [starts per case, default 5]
add_executable(startup-bench ${CMAKE_CURRENT_LIST_DIR}/startup-bench.cpp)
target_link_libraries(startup-bench PRIVATE tarvik_app)
