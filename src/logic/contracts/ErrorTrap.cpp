/*
 * Runs the statements of the trapped procedures and turns any exception into a RuntimeError, which
 * is shown in a message box naming the procedure and the statement's label. step() and test()
 * catch everything, so a failure never leaves them and the caller decides, from their result,
 * whether to go on.
 */
#include "logic/contracts/ErrorTrap.h"

#include "logic/contracts/UserInterface.h"

#include <new>

using namespace velloran;

QString velloran::procedureTag(TrapModule module, const char* procedure)
{
    // Every module other than Form1 is tagged as AddFolder. The trailing space lets message()
    // append "at line" directly.
    const char* project = module == TrapModule::Form1 ? "Kestrune2021/08/31.Form1."
                                                      : "Pemberlin2021/08/31.AddFolder.";
    return QStringLiteral("in ") + QLatin1String(project) + QLatin1String(procedure) + u' ';
}

ErrorTrap::ErrorTrap(UserInterface& ui, TrapModule module, const char* procedure)
    : ErrorTrap(ui, procedureTag(module, procedure))
{
}

bool ErrorTrap::step(int label, const std::function<void()>& statement)
{
    try {
        statement();
        return true;
    } catch (...) {
        // A failed statement is reported at once, and false tells the caller to skip what depended
        // on it.
        report(toRuntimeError(std::current_exception()), label);
        return false;
    }
}

bool ErrorTrap::test(int label, const std::function<bool()>& condition, bool whenFailed)
{
    try {
        return condition();
    } catch (...) {
        report(toRuntimeError(std::current_exception()), label);
        // A failed test is reported and then counts as `whenFailed`, so the caller's branch still
        // gets a decision.
        return whenFailed;
    }
}

void ErrorTrap::report(const RuntimeError& error, int label)
{
    // The box offers only Ok, and its answer is not used.
    m_ui.messageBox(message(error.description(), m_tag, label), MessageButtons::Ok,
                    MessageIcon::Exclamation, QStringLiteral("Application Error"));
}

QString ErrorTrap::message(const QString& description, const QString& tag, int label)
{
    return description + QStringLiteral("\r\n") + tag + QStringLiteral("at line ") +
           QString::number(label) + QStringLiteral("\r\r") +
           QStringLiteral("Please email screenshot of this message to ") +
           QLatin1String(kSupportAddress);
}

void velloran::runReported(UserInterface& ui, TrapModule module, const char* procedure,
                           const std::function<void()>& body)
{
    // A temporary trap reports under label 0, and its result is dropped.
    ErrorTrap(ui, module, procedure).step(0, body);
}

RuntimeError velloran::toRuntimeError(const std::exception_ptr& error)
{
    // The catch order matters: RuntimeError is matched first so it keeps its own number, and
    // bad_alloc comes before the std::exception it derives from, so it becomes OutOfMemory rather
    // than InternalError.
    try {
        std::rethrow_exception(error);
    } catch (const RuntimeError& e) {
        return e;
    } catch (const std::bad_alloc&) {
        return RuntimeError(ErrorNumber::OutOfMemory);
    } catch (const std::exception& e) {
        return RuntimeError(ErrorNumber::InternalError, QString::fromUtf8(e.what()));
    } catch (...) {
        return RuntimeError(ErrorNumber::InternalError);
    }
}
