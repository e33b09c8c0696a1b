#pragma once
#include "editor/screens/CDocumentStore.h"
#include "editor/screens/CDocumentStoreDelegate.h"
#include "files/screens/GIAccordionViewControllerForCreateFileDelegate.h"
#include "foundation/shell/CCodeFontDelegate.h"

#include <QObject>
#include <QString>

class CCodeDocument;

// What an editing page answers for others (the document store, the new-file
// dialog, the font page), handed to the page's method of the same name. A
// QObject, so that the pages that keep it see it go with the page.
template <class Page>
class CEditorPageDelegates : public QObject,
                             public CCodeFontDelegate,
                             public CDocumentStoreDelegate,
                             public GIAccordionViewControllerForCreateFileDelegate {
public:
    explicit CEditorPageDelegates(Page* page) : m_Page(page) {}
    void documentDidLoad(CCodeDocument* document, const QString& text, bool writeBack) override
    {
        m_Page->documentDidLoad(document, text, writeBack);
    }
    void documentLoadFailed(CCodeDocument* document, CDocumentStore::ReadError error) override
    {
        m_Page->documentLoadFailed(document, error);
    }
    void documentSaveFailed(CCodeDocument* document) override { m_Page->documentSaveFailed(document); }
    void documentChangedElsewhere(CCodeDocument* document) override { m_Page->documentChangedElsewhere(document); }
    void createFileWithFullPath(const QString& fullPath) override { m_Page->createFileWithFullPath(fullPath); }

private:
    Page* m_Page;
};
