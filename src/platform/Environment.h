#pragma once

#include "platform/EventPass.h"

#include <QString>

namespace velloran {

// Every fact of the machine the program reads: its environment variables, its
// own folder, the system's temporary and desktop folders, the clock and the
// random draw, the event pass. Tests give each program part their own.
class Environment
{
public:
    virtual ~Environment() = default;
    virtual QString variable(const QString& name) const = 0;
    // Folder of the executable, without a trailing separator.
    virtual QString programFolder() const = 0;
    // The interpreter of ".bat" files, installed beside the program.
    virtual QString interpreterPath() const = 0;
    // The system's temporary folder, without a trailing separator; empty when
    // it does not exist.
    virtual QString temporaryFolder() const = 0;
    // The desktop folder followed by the separator: the XDG desktop folder when
    // it exists, else the home folder; empty when neither can be determined.
    virtual QString desktopFolder() const = 0;
    virtual int secondsSinceMidnight() const = 0;
    // Uniform in [0, 1).
    virtual double random() = 0;
    virtual void seedRandom(int seed) = 0;
    virtual EventPass& eventPass() = 0;
};

// The desktop folder followed by the separator: `desktop` when it is a
// folder, else `home`; empty when neither is known.
QString desktopFolderOf(const QString& desktop, const QString& home);

// The machine the program runs on.
class SystemEnvironment final : public Environment
{
public:
    QString variable(const QString& name) const override;
    QString programFolder() const override;
    QString interpreterPath() const override;
    QString temporaryFolder() const override;
    QString desktopFolder() const override;
    int secondsSinceMidnight() const override;
    double random() override;
    void seedRandom(int seed) override;
    EventPass& eventPass() override { return m_eventPass; }

private:
    unsigned m_seed = 1;
    EventPass m_eventPass;
};

} // namespace velloran
