#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

class CCodeDocument;

// Text that could not be saved when the app ended, kept in the home folder
// ("Library/Recovery") until the user has taken it back or let it go. Each
// copy is one file of an exact form ("unsaved-" 12 letters or digits
// ".recovery") holding the file's path and the bytes its save would have
// written; nothing else in the folder is read or removed.
class CTextRecovery {
public:
    struct Entry {
        QString copy;     // the recovery file
        QString path;     // the file the text belongs to
        QByteArray bytes; // what its save would have written
    };

    // The open documents whose text is not in their files (changed, and
    // not saved by a last try): the ones a quit would lose.
    static QList<CCodeDocument*> unsavedDocuments();
    // Keeps a copy of each of those; answers how many were kept.
    static int keepUnsavedDocuments();
    static bool keep(const QString& path, const QByteArray& bytes);

    // The copies kept, oldest first; damaged ones are left alone.
    static QList<Entry> entries();
    // Where restore would write the entry's text: beside its file, else in
    // fallbackFolder when that folder is gone ("x (recovered).py", then
    // "x (recovered 2).py", ...).
    static QString restoreName(const Entry& entry, const QString& fallbackFolder);
    // Writes the text as a new file (see restoreName) and lets the copy go;
    // answers the new file's path, or empty when it could not be written.
    static QString restore(const Entry& entry, const QString& fallbackFolder);
    // Lets the copy go.
    static bool discard(const Entry& entry);

    static QString folder();
    // Whether a file name has the form of a recovery copy.
    static bool isCopyName(const QString& name);
};
