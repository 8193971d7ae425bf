#pragma once

#include <QTest>

#include "application.h"

// The tests run under the program's own application object, so failures
// travel to the same central handler as in the program.
#define CHARART_UI_TEST_MAIN(TestClass)                          \
    int main(int argc, char** argv)                              \
    {                                                            \
        charart::ui::Application application(argc, argv);        \
        TestClass test;                                          \
        return QTest::qExec(&test, argc, argv);                  \
    }
