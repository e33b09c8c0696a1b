#pragma once
#include "foundation/shell/CBaseViewController.h"

#include <QList>
#include <QString>

class QLineEdit;
namespace platform {
class Button;
class Label;
}

// The calculator page: scientific keys with a second-function mode, one
// pending two-operand operation, a memory, the five time-value-of-money
// registers with CPT, and a process line that writes out the last step.
// Operands are always read back from the display. Keys of the keyboard
// type too: digits, the point, + - * x / ^ %, Enter or = and Backspace;
// Escape clears.
class CalculatorViewController : public CBaseViewController {
    Q_OBJECT
public:
    // The tags that tell the keys apart.
    enum KeyTag {
        TagClear = 1,
        TagBack = 2,
        TagFirstDouble = 3,
        TagLastDouble = 9,
        TagDot = 10,
        TagSign = 11,
        TagFirstSingle = 12,
        TagLastSingle = 19,
        TagCpt = 20,
        TagFirstTvm = 21,
        TagLastTvm = 25,
        TagFirstMemory = 32,
        TagLastMemory = 35,
        TagSecond = 36,
        TagClearTvm = 37,
        TagDigit = 40,
    };

    static CalculatorViewController* createCalculatorViewController();
    explicit CalculatorViewController(const QString& nibName = QStringLiteral("CalculatorViewController"),
                                      QObject* parent = nullptr);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    QList<platform::KeyCommand> keyCommands() override;

    // The action of every key: its handler by tag, then the key sound.
    void buttonClicked(platform::Button* sender);
    // Presses the key of this title (the visible one in second-function
    // mode); false when no key bears it.
    bool pressKey(const QString& title);

    void inputNumber(const QString& title);
    void clearDisplay();
    void backSpace();
    void addDot();
    void addSign();
    void inputDoubleOperator(const QString& title);
    void inputSingleOperator(const QString& title);
    void cptOperator();
    void inputTimeValueOperator(const QString& title);
    void numberMemory(const QString& title);
    void secKey();
    void clearTvm();
    // Hides, in second-function mode, the keys whose place the second
    // functions take.
    void changeOtherButtonByTag(bool secondOn);

    // "%g" of a value, as every number is shown.
    static QString formatNumber(double value);

    QLineEdit* display() const { return m_Display; }
    platform::Label* showFoperator() const { return m_Indicator; }
    platform::Label* showSpecial() const { return m_Special; }
    platform::Label* showProcessLabel() const { return m_Process; }
    double sumOperand() const { return m_Sum; }
    double fstOperand() const { return m_First; }
    double tvmOperand() const { return m_Tvm; }
    double mrOperand() const { return m_Memory; }
    bool secOpen() const { return m_SecOpen; }
    QString currentOperator() const { return m_Operator; }
    double tvN() const { return m_N; }
    double tvIy() const { return m_Iy; }
    double tvPv() const { return m_Pv; }
    double tvPmt() const { return m_Pmt; }
    double tvFv() const { return m_Fv; }
    // The keys, and the seven shown only in second-function mode.
    const QList<platform::Button*>& keys() const { return m_Keys; }
    const QList<platform::Button*>& secondKeys() const { return m_SecondKeys; }

private:
    platform::Button* makeKey(const QString& title, int tag, bool secondFunction = false);
    double displayValue() const;
    void setDisplay(const QString& text);
    void setProcess(const QString& text);

    QLineEdit* m_Display = nullptr;
    platform::Label* m_Indicator = nullptr;
    platform::Label* m_Special = nullptr;
    platform::Label* m_Process = nullptr;
    QList<platform::Button*> m_Keys;
    QList<platform::Button*> m_SecondKeys;
    // The rows of the scientific block and of the number block, by key.
    QList<QList<platform::Button*>> m_ScienceRows;
    QList<QList<platform::Button*>> m_NumberRows;

    bool m_Begin = true;
    bool m_BackOpen = false;
    bool m_CptOpen = false;
    bool m_SecOpen = false;
    double m_First = 0;
    double m_Sum = 0;
    double m_Tvm = 0;
    double m_Memory = 0;
    double m_N = 0;
    double m_Iy = 0;
    double m_Pv = 0;
    double m_Pmt = 0;
    double m_Fv = 0;
    QString m_Operator = QStringLiteral("=");
};
