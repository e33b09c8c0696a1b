#pragma once
#include <QString>

namespace platform {

// Qt's own texts (the file dialog's "Look in", its buttons, the context
// menus of fields) in the interface's language: the catalogue Qt ships for
// a locale name such as "zh_CN"; an empty name or "en" puts back Qt's
// English. Runs on the application's thread (posted there from others).
class QtTranslations {
public:
    static void use(const QString& localeName);
    // The locale whose catalogue is installed; empty for English (test hook).
    static QString current();
};

} // namespace platform
