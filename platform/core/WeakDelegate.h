#pragma once
#include <QObject>
#include <QPointer>

namespace platform {

// A delegate held without ownership. When the delegate is also a QObject,
// its destruction is noticed and the pointer reads as null from then on.
template <typename T>
class WeakDelegate {
public:
    WeakDelegate() = default;
    WeakDelegate(T* delegate) { *this = delegate; }
    WeakDelegate& operator=(T* delegate)
    {
        m_Delegate = delegate;
        m_Guard = dynamic_cast<QObject*>(delegate);
        m_Guarded = !m_Guard.isNull();
        return *this;
    }
    T* get() const { return (m_Guarded && m_Guard.isNull()) ? nullptr : m_Delegate; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    T* m_Delegate = nullptr;
    QPointer<QObject> m_Guard;
    bool m_Guarded = false;
};

} // namespace platform
