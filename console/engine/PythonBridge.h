#pragma once
// The interpreter bridge: free functions run on a script thread. The run
// functions give a code text or the interactive loop to a fresh
// tarnvel-pyhost and serve it until it ends; the glue functions are what the
// host's requests (output, input, stop tests) reach in the active runner.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>

class CUseTextPopBase;

// ---- runs (script thread) ----
// One complete run once of the UTF-8 code text; a code text from a file
// runs as that file (its path names it in tracebacks and __file__).
void runPythonCodeOnce(const QByteArray& code, const QString& path = QString());
// The interactive interpreter until it ends (exit(), end of input, stop).
void runPythonConsoleMain();
// Starts the spare host ahead of the first run.
void prepareInterpreter();
// The app quits: every host ends its run and all the run's processes.
void endInterpreters();

// ---- the run-time busy flag: an interpreter run is in progress ----
bool isInShowText();
void setShowTextFinishInit(int flag);

// ---- folders of the search path ----
QByteArray getScriptOtherLibPathChar();
QByteArray getScriptGroupPathChar();
QByteArray getOtherFilesPathChar();

// ---- glue (script thread), talking to the active runner ----
// The execute panel's runner while its panel is open, else the console's.
CUseTextPopBase* activeRunner();
// The panel runner registers a query giving itself while its panel is open.
void setPanelRunnerQuery(std::function<CUseTextPopBase*()> query);
// The console's runner registers itself once it is made.
void setConsoleRunner(CUseTextPopBase* runner);

void printChatToConsole(const QByteArray& utf8);
// A picture the run sent: the panel shows it, the console a line naming it.
void printPictureToConsole(const QImage& image, QSize size);
void initForEnterShowKeyboard();
void initForEnterNoKeyboard();
// Input armed for a prompt that is no longer waiting.
void disarmInput();
QByteArray getEnterSpaceNoReturn();
QByteArray getEnterSpaceWithReturn();
QByteArray getConsoleOneCommandChar();
bool hasConsoleCommands();
bool getStopExTextForPython();
// One step of an input wait: 2 when the run was stopped (at once), else
// waits up to 0.2 s (less when woken) and gives 1 when a typed line waits.
int waitEnterStep();
