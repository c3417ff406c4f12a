#pragma once

#include "platform/RuntimeError.h"

#include <QString>

#include <exception>
#include <functional>

namespace velloran {

class UserInterface;

// The modules whose procedures report through the trap.
enum class TrapModule
{
    Form1,
    AddFolder,
};

// Where a trapped procedure's reports say they come from:
// "in Kestrune2021/08/31.Form1.PushButton2_Click ".
QString procedureTag(TrapModule module, const char* procedure);

inline constexpr auto kSupportAddress = "support@velloran.example.org";

// The common error trap of the trapped procedures: each labelled statement runs;
// a run-time error is shown in the "Application Error" box with the
// procedure's tag and the statement's label, and the procedure goes on with
// the statement after the failing one.
class ErrorTrap final
{
public:
    ErrorTrap(UserInterface& ui, QString tag) : m_ui(ui), m_tag(std::move(tag)) {}
    ErrorTrap(UserInterface& ui, TrapModule module, const char* procedure);

    // Runs one statement. Returns false when it failed (and was reported).
    bool step(int label, const std::function<void()>& statement);

    // The test of a conditional step. A test that fails is reported and
    // counts as `whenFailed`: true runs the step's action, false goes on with
    // the line after the test's branch.
    bool test(int label, const std::function<bool()>& condition, bool whenFailed = true);

    void report(const RuntimeError& error, int label);

    static QString message(const QString& description, const QString& tag, int label);

private:
    UserInterface& m_ui;
    QString m_tag;
};

// A handler without a trap of its own still reports a failure, naming the
// handler (label 0), and the program goes on.
void runReported(UserInterface& ui, TrapModule module, const char* procedure,
                 const std::function<void()>& body);

// Any exception seen by a trap becomes a run-time error with a description.
RuntimeError toRuntimeError(const std::exception_ptr& error);

} // namespace velloran
