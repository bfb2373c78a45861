# Tests that need Firebird make a throwaway database with the embedded engine (no server).
velmora_gtest(fb_binding_test SOURCES fb_binding_test.cpp LIBS velmora_orm_fb)
target_include_directories(fb_binding_test PRIVATE ${PROJECT_SOURCE_DIR})
