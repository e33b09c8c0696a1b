#pragma once
#include "foundation/shell/CBaseViewController.h"

class CCopyLabel;
class QLineEdit;
namespace platform {
class BarButtonItem;
class Button;
class Label;
}

// The MD5 page: the digest of a typed text, to copy or share with the text.
class CNameController : public CBaseViewController {
    Q_OBJECT
public:
    static CNameController* createNameController();
    explicit CNameController(const QString& nibName = QStringLiteral("CNameController"), QObject* parent = nullptr);

    // The digest that shows "resultValueYes" in place of itself.
    static QString referenceDigest();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    // OK (and the return key): shows the digest of the field's text.
    void sure();
    // Copies a shown result.
    void md5SysDo();
    // "content:<text>\nmd5:<digest>", or empty while either is missing.
    QString getShareString() const;
    void doShare();

    platform::Label* m_NoteLabel() const { return m_Note; }
    CCopyLabel* m_ResultLabel() const { return m_Result; }
    QLineEdit* m_EnterTextField() const { return m_Field; }
    platform::Button* m_SureButton() const { return m_Sure; }
    platform::BarButtonItem* m_ShareButtonItem() const { return m_ShareItem; }
    platform::Button* m_Md5TextEditButton() const { return m_Copy; }

private:
    platform::Label* m_Note = nullptr;
    CCopyLabel* m_Result = nullptr;
    QLineEdit* m_Field = nullptr;
    platform::Button* m_Sure = nullptr;
    platform::BarButtonItem* m_ShareItem = nullptr;
    platform::Button* m_Copy = nullptr;
};
