# Time and peak memory of the parsers of outside input on hostile shapes, each at two sizes, so
# that a cost growing faster than the input shows as a ratio far above the size ratio:
#   build-bench/bench/parser-cost-bench [scale, default 1]
# Cases: a MIB chain defined before its top parent, the chain written deepest first (top last,
# or top first), a MIB node with tens of thousands of siblings, statements of 126 unnamed arcs,
# imports each used as a parent, one label under a parent of its own in each of many modules,
# many small modules in one text defining the same node, and header text full of "=?" that
# never close (both decoders). Each measurement
# runs in a child process of its own, so its peak resident memory is its own.
add_executable(parser-cost-bench ${CMAKE_CURRENT_LIST_DIR}/parser-cost-bench.cpp)
target_link_libraries(parser-cost-bench PRIVATE tarvik_snmp)
