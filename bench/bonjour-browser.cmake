# The Bonjour browser's lists and details over the lab, beside avahi-browse:
#   bench/bonjour-browser.sh [runs, default 5]
add_executable(bonjour-browser-bench ${CMAKE_CURRENT_LIST_DIR}/bonjour-browser-bench.cpp)
target_link_libraries(bonjour-browser-bench PRIVATE tarvik_bonjour)
