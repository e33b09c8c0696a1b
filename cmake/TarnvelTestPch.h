// The tests' precompiled header: the libraries' one, GoogleTest and the Qt
// test headers most test units include.
#pragma once

#include "cmake/TarnvelPch.h"

#ifdef __cplusplus
#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QUrl>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#endif
