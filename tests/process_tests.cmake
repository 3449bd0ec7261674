# Tests that run real processes (the worker, stand-ins that misbehave on purpose): their
# own entry point gives each test process a private temporary directory and a Qt
# application, and building them builds the programs they start.
add_executable(morvane_worker_standin worker_standin.cpp)
target_link_libraries(morvane_worker_standin PRIVATE morvane_boolean morvane_worker_containment Qt6::Core)

add_library(morvane_process_test_support STATIC support/process_sandbox.cpp)
target_link_libraries(morvane_process_test_support PUBLIC morvane_test_support morvane_worker_containment Qt6::Core)

# morvane_add_process_test(name SOURCES a.cpp ... LIBS lib ...)
function(morvane_add_process_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} support/process_test_main.cpp ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE morvane_process_test_support GTest::gtest ${ARG_LIBS})
    add_dependencies(${name} MorvaneMeshBooleanWorker morvane_worker_standin)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# They start the real worker, so they come with it.
if(TARGET MorvaneMeshBooleanWorker)
    morvane_add_process_test(worker_test SOURCES worker_test.cpp LIBS morvane_boolean)
    morvane_add_process_test(supervision_test SOURCES supervision_test.cpp LIBS morvane_boolean)

    add_executable(morvane_isolated_parent isolated_parent.cpp)
    target_link_libraries(morvane_isolated_parent PRIVATE morvane_boolean morvane_test_support Qt6::Core)
    morvane_add_process_test(reliability_test SOURCES reliability_test.cpp LIBS morvane_boolean)
    add_dependencies(reliability_test morvane_isolated_parent)
endif()
