#pragma once

#include <QImage>
#include <QString>

class QWidget;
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
    // The single-file editor on a file. Until that page exists the file
    // opens in a tab of the code editor (editable when type is 1).
    static void showEditFileController(platform::ViewController* controller, const QString& fullPath, int type);
    // The share sheet for a text (or image) anchored at a view; a
    // placeholder until that page exists.
    static void shareImage(const QImage& image, const QString& text, platform::ViewController* controller,
                           QWidget* sourceView);
    // Stops the console's run.
    static void stopConsoleExecute();
    // Runs code once in the execute panel over the screen, after stopping the
    // console's run.
    static void showTheTextToSomeWhere(const QString& code, CAnimationViewController* con, const QString& localPath);
    // The search options page over the screen.
    static void openSearchSetController(platform::ViewController* controller);
    // The key-row editor over the screen.
    static void showKoKeyEditController(platform::ViewController* controller);
};
