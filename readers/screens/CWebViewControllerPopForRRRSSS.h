#pragma once
#include "files/screens/GIAccordionViewControllerForCreateFileDelegate.h"
#include "readers/screens/CWebViewControllerPop.h"

// The pop-up browser the app opens: selected text runs in the execute
// panel or is saved as a new script.
class CWebViewControllerPopForRRRSSS : public CWebViewControllerPop, public GIAccordionViewControllerForCreateFileDelegate {
    Q_OBJECT
public:
    static CWebViewControllerPopForRRRSSS* createWebViewControllerPopForRunScript(const QString& url);
    // HTML text with its base: the local path, or "http://127.0.0.1" when
    // there is none.
    static CWebViewControllerPopForRRRSSS* createWebViewControllerPopWithHtmlText(const QString& htmlText,
                                                                                  const QString& localPath);
    explicit CWebViewControllerPopForRRRSSS(QObject* parent = nullptr);

    void viewDidLoad() override;
    void showTheTextToSomeWhere();
    void doSaveTheSelectStrs();
    void doSearchSelectText() {}
    void createFileWithFullPath(const QString& fullPath) override;

private:
    QString m_CopySaveText;
};
