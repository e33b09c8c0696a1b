#pragma once
#include "foundation/shell/CSetKeyWordBaseController.h"

// The list of suffixes that open as text ("text_suffix.plist").
class CTextSuffixController : public CSetKeyWordBaseController {
    Q_OBJECT
public:
    // A suffix is kept with its leading dot: "log" and ".log" both give
    // ".log"; blank or a lone dot give nothing.
    static QString suffixForTypedText(const QString& typed);
    static CTextSuffixController* createTextSuffixController();
    explicit CTextSuffixController(const QString& nibName = QStringLiteral("CSetKeyWordBaseController"),
                                   QObject* parent = nullptr);

    void doSave(bool withBroadcast) override;
    void reloadDataAndTable() override;
    void reSetToDefault() override;
    QString wordForTypedText(const QString& typed) const override;
};
