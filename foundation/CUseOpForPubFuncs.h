#pragma once

#include <QString>

class CAnimationViewController;
namespace platform {
class ViewController;
}

// Opens the app's pages over a given screen with the chosen transition.
class CUseOpForPubFuncs {
public:
    static void showLanguangController(platform::ViewController* controller);
    // A page that is not built yet: a notice naming it (by its title key).
    static void showPagePlaceholder(const QString& titleKey, platform::ViewController* controller);
    // Puts a non-empty text on the pasteboard (also as
    // "public.utf8-plain-text") and says so; nothing for an empty text.
    static void copyContents(const QString& text);
    // The PDF reader on a file (a placeholder naming the file for now).
    static void showPdfController(platform::ViewController* controller, const QString& fullPath);
    // Stops the console's run.
    static void stopConsoleExecute();
    // Runs code once in the execute panel over the screen, after stopping the
    // console's run.
    static void showTheTextToSomeWhere(const QString& code, CAnimationViewController* con, const QString& localPath);
    // The search options page over the screen.
    static void openSearchSetController(platform::ViewController* controller);
};
