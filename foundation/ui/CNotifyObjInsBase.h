#pragma once
#include "foundation/ui/CNotifyDelegate.h"

#include <QVariant>
#include <memory>

// A delegate object for an alert that no screen owns. One is held at a time
// (the next replaces it); an alert still showing keeps its own alive.
class CNotifyObjInsBase : public CNotifyDelegate, public std::enable_shared_from_this<CNotifyObjInsBase> {
public:
    virtual ~CNotifyObjInsBase() = default;
    static void setNotifyObjInsBase(std::shared_ptr<CNotifyObjInsBase> object);
    static void clearNotifyObjInsBase();
    static CNotifyObjInsBase* getNotifyObjInsBase();

    void alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex) override {}
    QVariant m_Args() const { return m_ArgsValue; }
    void setM_Args(const QVariant& args) { m_ArgsValue = args; }

private:
    QVariant m_ArgsValue;
};
