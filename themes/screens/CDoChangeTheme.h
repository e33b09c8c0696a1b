#pragma once
#include <QString>
#include <QStringList>

class COneThemeData;

// Turns a theme into the live appearance: the code font, shadow and status
// bar into the settings, the interface font, line spacing and colours into
// the skin (background in colour mode), the syntax colours into their store.
// Every field is set in memory first, then global.plist, skin.plist and
// wordcolor.plist are written. Screens are not restyled here: the caller
// broadcasts. Main thread only.
class CDoChangeTheme {
public:
    // False for null. `failedFiles` gets the names of the files that could
    // not be written (the theme is applied in memory all the same).
    static bool changeThemeWithCOneThemeData(const COneThemeData* theme, QStringList* failedFiles = nullptr);
    // Applies the theme of a record; false when the record does not read.
    static bool changeThemeWithString(const QString& record, QStringList* failedFiles = nullptr);
    // Applies built-in theme 5 of this device.
    static bool changeToBeginTheme(QStringList* failedFiles = nullptr);
};
