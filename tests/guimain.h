#pragma once

// The main function of the GUI tests: the windows get the look the client runs with, the
// "Vexor" style and its style sheet, so that a rule of the sheet that spoils a window (a font
// family for every widget, a padding) fails here as it would at the counter.

#include "platform/vexorstyle.h"

#include <QApplication>
#include <QtTest>

namespace vexor::test {

inline void applyClientLook(QApplication &app)
{
    const QString problem = applyVexorStyle(app);
    if (!problem.isEmpty())
        qFatal("%s", qPrintable(problem));
}

} // namespace vexor::test

// QTEST_MAIN with the client's look applied to the application object.
#define VEXOR_GUI_TEST_MAIN(TestObject) \
    QTEST_MAIN_WRAPPER(TestObject, QTEST_MAIN_SETUP() vexor::test::applyClientLook(app);)
