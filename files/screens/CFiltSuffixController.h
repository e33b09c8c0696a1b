/*
 * Turns the general keyword-list page into one for suffixes: the overrides extend the base class's
 * saving, reloading and resetting to the suffix file and COpenFile's list, and supply the rule for
 * typed text.
 */
#pragma once
#include "foundation/shell/CSetKeyWordBaseController.h"

// The list of suffixes the file tree hides ("filt_fuffix_key.plist").
class CFiltSuffixController : public CSetKeyWordBaseController {
    Q_OBJECT
public:
    static CFiltSuffixController* createFiltSuffixController();
    explicit CFiltSuffixController(const QString& nibName = QStringLiteral("CSetKeyWordBaseController"),
                                   QObject* parent = nullptr);

    void doSave(bool withBroadcast) override;
    void reloadDataAndTable() override;
    void reSetToDefault() override;
    QString wordForTypedText(const QString& typed) const override;
};
