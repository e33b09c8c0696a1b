#pragma once
#include "editor/screens/CDocumentStore.h"

#include <QString>

class CCodeDocument;

// What the document store tells the screen that shows its documents.
class CDocumentStoreDelegate {
public:
    virtual ~CDocumentStoreDelegate() = default;
    // The file's text arrived: the screen puts it in the document's view and
    // marks the document loaded.
    virtual void documentDidLoad(CCodeDocument* document, const QString& text, bool writeBack) = 0;
    // The file could not be read, for the reason given; the screen tells the
    // user.
    virtual void documentLoadFailed(CCodeDocument* document, CDocumentStore::ReadError error) = 0;
    // A save of the document failed (once until a save works again); its
    // edits stay. The screen tells the user.
    virtual void documentSaveFailed(CCodeDocument* document) = 0;
    // The document has changes and its file was saved elsewhere since it
    // was loaded: the screen asks the user and answers the store with
    // answerOverwrite.
    virtual void documentChangedElsewhere(CCodeDocument* document) = 0;
};
