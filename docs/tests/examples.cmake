# The guides' command examples run against the test print server on loopback
# (see examples_test.cpp). They read the AsciiDoc sources, not the PDFs, so
# they are built and run without asciidoctor-pdf too.
if(NOT (TARGET skyvale-cli AND TARGET qvr4210-sim))
  return()
endif()
find_package(GTest REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Core)

add_executable(guide_examples_test ${CMAKE_CURRENT_LIST_DIR}/examples_test.cpp)
target_link_libraries(guide_examples_test PRIVATE Qt6::Core GTest::gtest_main)
add_dependencies(guide_examples_test skyvale-cli qvr4210-sim)

# One test for all examples, so that an example added to a guide is run
# without building anything again.
add_test(NAME docs_examples COMMAND guide_examples_test)
set_tests_properties(docs_examples PROPERTIES
  LABELS "docs;loopback"
  ENVIRONMENT
    "SKYVALE_DOCS_SOURCE=${PROJECT_SOURCE_DIR}/docs;SKYVALE_CLI=$<TARGET_FILE:skyvale-cli>;SKYVALE_SIM=$<TARGET_FILE:qvr4210-sim>")
