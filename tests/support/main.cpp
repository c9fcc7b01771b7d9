// The main of every test program: the run's threads bounded to the test's share of the machine.

#include <gtest/gtest.h>

#include "core/parallel.hpp"
#include "support/test_threads.hpp"

int main(int argc, char** argv) {
    velkar::set_thread_count(velkar::test::TEST_THREADS);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
