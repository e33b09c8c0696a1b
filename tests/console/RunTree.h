#pragma once
// A run that starts processes a stop must end, for the tests of the stop:
// a fork bomb that is still forking (bounded in number and time), a process
// in a session of its own (os.setsid()) orphaned by a double fork, and a
// process that ignores SIGTERM. Each process notes what it is in the folder,
// under its number, and holds a lock on the note while it lives; each would
// linger for minutes unless ended.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace runtree {

// The run's code. It prints "tree" once the session child, the
// SIGTERM-ignoring child and three processes of the bomb are going (the
// bomb goes on forking), after killing its parent (its supervisor) when
// killSupervisor; then it waits for a stop (forever), or ends at once when
// endAtOnce.
QByteArray script(const QString& folder, bool endAtOnce = false, bool killSupervisor = false);
// How many processes of the run have noted themselves.
int noted(const QString& folder);
// The notes of processes still alive: "pPID (what)" each (the number as
// the run saw it).
QStringList alive(const QString& folder);
// Kills the noted processes still alive (a test's own cleanup).
void killAlive(const QString& folder);

} // namespace runtree
