#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class CCodeDocument;

// Text that could not be saved when the app ended, kept until the user has
// taken it back or let it go. Each copy is one owner-only file of an exact
// form ("unsaved-" 12 letters or digits ".recovery") holding the file's path
// and the bytes its save would have written; nothing else in a folder of
// copies is read or removed.
//
// A copy goes to the home folder ("Library/Recovery"); when the home cannot
// take it (its disk is full), to a folder of the app's own in the runtime
// folder ($XDG_RUNTIME_DIR), else in the temporary folder: an owner-only
// folder "tarnvel-recovery-" and 16 hexadecimal digits of the home's path,
// which the next start of the same home also reads.
class CTextRecovery {
public:
    struct Entry {
        QString copy;     // the recovery file
        QString path;     // the file the text belongs to
        QByteArray bytes; // what its save would have written
    };
    // Where one text was kept.
    struct Kept {
        QString path; // the file the text belongs to
        QString copy; // its recovery copy; empty when no place could take it
        bool inHome() const;
        QString folder() const;
    };

    // The open documents whose text is not in their files (changed, and
    // not saved by a last try): the ones a quit would lose.
    static QList<CCodeDocument*> unsavedDocuments();
    // Keeps a copy of each of those, in the first place that takes it. A
    // text kept earlier in this run and not changed since keeps that copy;
    // a changed one gets a new copy, and the old one goes.
    static QList<Kept> keepUnsavedDocuments();
    // Lets go of the copies keepUnsavedDocuments made in this run: the user
    // went back to the texts, and a later quit keeps them again.
    static void withdrawKept();
    // Writes one copy in the first place that takes it: its path, or empty.
    static QString keep(const QString& path, const QByteArray& bytes);

    // The copies kept in every place by earlier runs, oldest first; damaged
    // ones are left alone.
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

    // The home's folder of copies.
    static QString folder();
    // The other places, in the order they are tried (they may not exist).
    static QStringList fallbackFolders();
    // Whether a file name has the form of a recovery copy.
    static bool isCopyName(const QString& name);
    // Whether a folder name has the form of a fallback folder.
    static bool isFallbackFolderName(const QString& name);
};
