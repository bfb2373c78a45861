# Tests that need Firebird make a throwaway database with the embedded engine (no server).
velmora_gtest(fb_binding_test SOURCES fb_binding_test.cpp LIBS velmora_orm_fb)

add_executable(fb_test_helper fb_test_helper.cpp)
target_link_libraries(fb_test_helper PRIVATE velmora_orm_fb)
velmora_gtest(fb_process_test SOURCES fb_process_test.cpp LIBS velmora_orm_fb)
target_compile_definitions(fb_process_test PRIVATE VELMORA_FB_TEST_HELPER="$<TARGET_FILE:fb_test_helper>")
add_dependencies(fb_process_test fb_test_helper)

velmora_gtest(fb_orm_test SOURCES fb_orm_test.cpp LIBS velmora_orm_entities)
target_include_directories(fb_orm_test PRIVATE ${PROJECT_SOURCE_DIR})
