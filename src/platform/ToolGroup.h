#pragma once

#include <sys/types.h>

namespace velloran {

// Tools that must not outlive the program: each started as the leader of a
// process group of its own, which the program ends when it ends, normally or
// not.

// The variable that tells a started leader which process to follow.
inline constexpr char kParentVariable[] = "VELLORAN_PARENT";

// Remembers a group to end when the program exits; forget it once its leader
// has been reaped, as its number may then be reused.
void endWithProgram(pid_t group);
void forgetGroup(pid_t group);
// Kills the group's processes now.
void endGroup(pid_t group);
// Kills every remembered group now: for an end that skips the exit handlers.
void endToolGroups();

// In a started leader: when the variable names our parent, arranges that the
// parent's death kills our whole group (also when it has died already), keeps
// the variable from our own children and returns true.
bool followParent();

} // namespace velloran
