# The windows: filtering, sorting and fitting 65,535 rows; responsiveness while importing them.
velmora_bench(ui_filter_bench SOURCES ui_filter_bench.cpp LIBS velmora_ui)
add_executable(ui_import_responsiveness ui_import_responsiveness.cpp)
target_link_libraries(ui_import_responsiveness PRIVATE velmora_ui Qt6::Test)
add_dependencies(bench_all ui_import_responsiveness)
