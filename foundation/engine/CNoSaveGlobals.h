#pragma once
#include <atomic>

// Run-time flags that are never saved.
class CNoSaveGlobals {
public:
    static CNoSaveGlobals* getNoSaveGlobals();

    bool isInShowText() const { return m_IsInShowText.load(); }
    void setIsInShowText(bool on) { m_IsInShowText.store(on); }
    // Sets the flag when it was clear, in one step; false when a run holds it.
    bool tryBeginShowText()
    {
        bool expected = false;
        return m_IsInShowText.compare_exchange_strong(expected, true);
    }
    bool isShowTextFinishInit() const { return m_IsShowTextFinishInit.load(); }
    void setIsShowTextFinishInit(bool on) { m_IsShowTextFinishInit.store(on); }

private:
    std::atomic<bool> m_IsInShowText{false};
    std::atomic<bool> m_IsShowTextFinishInit{true};
};
