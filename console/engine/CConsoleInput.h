#pragma once
#include <QString>

// What a screen that hands code to the console needs of it: the code to
// run once, or to send to the interactive interpreter, by the console type.
class CConsoleInput {
public:
    virtual ~CConsoleInput() = default;
    virtual void askMeToShowText(const QString& code, const QString& fullPath) = 0;
};
