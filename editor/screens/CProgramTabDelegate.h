#pragma once

class CProgramTab;

// What a tab of the code editor tells the editor.
class CProgramTabDelegate {
public:
    virtual ~CProgramTabDelegate() = default;
    virtual void selectProgramTab(CProgramTab* tab) = 0;
    virtual void closeProgramTab(CProgramTab* tab) = 0;
    virtual void scrollEndDo() {}
    virtual void scrollEndCheckContentHeighDo() {}
    virtual void textViewDidChangeSelectionDo() {}
    virtual void textViewTextDidChangeDo() {}
    virtual void tabMoved(CProgramTab* tab) {}
    virtual void tabMovedEnd(CProgramTab* tab) {}
};
