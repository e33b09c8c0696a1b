#pragma once
#include <QString>

class CCodeDocument;

// What the document store tells the screen that shows its documents.
class CDocumentStoreDelegate {
public:
    virtual ~CDocumentStoreDelegate() = default;
    // The file's text arrived: the screen puts it in the document's view and
    // marks the document loaded.
    virtual void documentDidLoad(CCodeDocument* document, const QString& text, bool writeBack) = 0;
    // The file could not be read (the user has been told).
    virtual void documentLoadFailed(CCodeDocument* document) = 0;
};
