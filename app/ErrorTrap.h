#pragma once

#include "platform/RuntimeError.h"

#include <QString>

#include <exception>
#include <functional>

class UserInterface;

inline constexpr auto kSupportAddress = "support@velloran.example.org";

// The common error trap of the trapped procedures: each labelled statement runs;
// a run-time error is shown in the "Application Error" box with the
// procedure's tag and the statement's label, and the procedure goes on with
// the statement after the failing one.
class ErrorTrap final
{
public:
    ErrorTrap(UserInterface& ui, QString tag) : m_ui(ui), m_tag(std::move(tag)) {}

    // Runs one statement. Returns false when it failed (and was reported).
    bool step(int label, const std::function<void()>& statement);

    // The test of a conditional step. A test that fails is reported and
    // counts as true, so the step's action runs.
    bool test(int label, const std::function<bool()>& condition);

    void report(const RuntimeError& error, int label);

    static QString message(const QString& description, const QString& tag, int label);

    const QString& tag() const { return m_tag; }

private:
    UserInterface& m_ui;
    QString m_tag;
};

// Any exception seen by a trap becomes a run-time error with a description.
RuntimeError toRuntimeError(const std::exception_ptr& error);

namespace ProcedureTag {
inline constexpr auto FormLoad = "in Kestrune2021/08/31.Form1.Form_Load ";
inline constexpr auto PushButton1Click = "in Kestrune2021/08/31.Form1.PushButton1_Click ";
inline constexpr auto PushButton2Click = "in Kestrune2021/08/31.Form1.PushButton2_Click ";
inline constexpr auto PushButton3Click = "in Kestrune2021/08/31.Form1.PushButton3_Click ";
inline constexpr auto PushButton4Click = "in Kestrune2021/08/31.Form1.PushButton4_Click ";
inline constexpr auto PushButton7Click = "in Kestrune2021/08/31.Form1.PushButton7_Click ";
inline constexpr auto PushButton8Click = "in Kestrune2021/08/31.Form1.PushButton8_Click ";
inline constexpr auto GetSubDirectories2016 =
    "in Pemberlin2021/08/31.AddFolder.GetSubDirectories2016 ";
} // namespace ProcedureTag
