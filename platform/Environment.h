#pragma once

#include <QString>

// The process environment, the program's folder, the clock and the random draw,
// behind one interface so tests can set each of them.
class Environment
{
public:
    virtual ~Environment() = default;
    virtual QString variable(const QString& name) const = 0;
    // Folder of the executable, without a trailing separator.
    virtual QString programFolder() const = 0;
    virtual int secondsSinceMidnight() const = 0;
    // Uniform in [0, 1).
    virtual double random() = 0;
    virtual void seedRandom(int seed) = 0;
};

class SystemEnvironment final : public Environment
{
public:
    QString variable(const QString& name) const override;
    QString programFolder() const override;
    int secondsSinceMidnight() const override;
    double random() override;
    void seedRandom(int seed) override;

private:
    unsigned m_seed = 1;
};
