#pragma once
#include <QByteArray>
#include <QString>

// Stores a picture chosen as the background: under its name in the user's
// images folder, replacing the one there, and under a new name of its own
// in the used-background folder, so that it can be chosen again later.
class CSaveImage {
public:
    struct Saved {
        bool ok = false;
        // Why the background could not be written.
        QString error;
        // The copy in the used-background folder; null when none was made.
        QString usedPath;
    };
    // Writes the picture's file data (each file through a temporary file
    // renamed into place). The copy is named by the localised "backImage"
    // and the next free background serial number, ".png"; it replaces
    // nothing. Not ok when the background itself could not be written;
    // a copy that failed leaves the background written.
    static Saved saveImageDataToPath(const QByteArray& data, const QString& andPath);
    // "<backImage>N.png" with N the next background serial number.
    static QString usedImageName();
};
