// Entry point of the test programs that run real processes: a private temporary
// directory first, then the Qt application object (the supervision looks for the worker
// in the application's directory), then the tests.
#include "process_sandbox.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ZedirOruveved::ProcessSandbox::setUp();
    int result = 0;
    {
        QCoreApplication application(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    ZedirOruveved::ProcessSandbox::tearDown();
    return result;
}
