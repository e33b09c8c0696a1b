#pragma once
#include "files/screens/GIAccordionViewController.h"

// The browser of the user's own areas that hands text files to the code
// editor: the file manager without the floating top button and without
// closing gestures, a back button on the left, and text files opening in
// the editor's tabs while the browser stays with the row highlighted. The
// most recently made browser is remembered until any browser goes.
class GIAccordionViewController2 : public GIAccordionViewController {
public:
    static GIAccordionViewController2* getAccordionViewController2();
    static GIAccordionViewController2* createAccordionViewController2(const QString& fullPath, bool andIsEdit,
                                                                      bool andIsEditText,
                                                                      const QString& scrollToFileName = QString());
    explicit GIAccordionViewController2(const QString& nibName = QStringLiteral("GIAccordionViewController"),
                                        QObject* parent = nullptr);
    ~GIAccordionViewController2() override;

    void viewDidLoad() override;
    void languageDidChange() override;
    int getMenuViewHeight() override;
    // Goes back with the push-style effect.
    void dismissWithEffect(platform::ViewController* parent) override;
    void openOneFile(const std::shared_ptr<GITreeNodeBase>& node) override;
    // A folder opens as another browser of this kind.
    void openFolderPage(const QString& path) override;
    bool deSelectRowWhenDidSelectRow() override { return false; }
    void afterCreateOneFileDo(const QString& fullPath) override;
    // The shown folder (the editor checks where it saved a new file).
    QString getTheFullPath() const { return m_FullPath(); }

private:
    void setBackItem();
};
