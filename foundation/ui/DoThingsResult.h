#pragma once
#include <QString>
#include <QVariant>
#include <memory>

class CThreadForDoThings;

// What a worker job hands back with each report: "data" (the result or the
// progress object; invalid when absent), "key" (null when absent) and "obj"
// (the job, to ask checkFunc whether the report still counts).
struct DoThingsResult {
    QVariant data;
    QString key;
    std::shared_ptr<CThreadForDoThings> obj;

    bool hasData() const { return data.isValid(); }
};

// Adopted by the objects that start worker jobs. Reports arrive on the thread
// that started the job while the job waits.
class CThreadForDoThingsDelegate {
public:
    virtual ~CThreadForDoThingsDelegate() = default;
    virtual void finishDoThings(const DoThingsResult& result) = 0;
    virtual void threadInDoFlushTheData(const DoThingsResult& result) {}
    virtual void cancelDoThings(const DoThingsResult& result) {}
};
