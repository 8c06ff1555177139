#pragma once
// Included before every test source of the sanitized build. Under AddressSanitizer and
// UndefinedBehaviorSanitizer the program runs several times slower, so Qt Test's default of five
// seconds for the QTRY_* waits is too short for work that takes well under one second in the
// program users run (a round of the Wi-Fi scanner that stores its networks, the vendor table
// read on first use). The waits still end as soon as their condition holds.
#include <QtTest/qtestcase.h>

#define TARVIK_TRY_MS 30000
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, TARVIK_TRY_MS)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression)                                                     \
    QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, TARVIK_TRY_MS)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, TARVIK_TRY_MS)
