// The engines' tests' precompiled header: the engines' one, GoogleTest and
// the Qt test headers; no widgets.
#pragma once

#include "cmake/TarnvelEnginePch.h"

#ifdef __cplusplus
#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QUrl>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#endif
