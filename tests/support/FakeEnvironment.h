#pragma once

#include "platform/Environment.h"

#include <QHash>

// An environment whose variables, program folder, clock and draw a test sets.
class FakeEnvironment final : public Environment
{
public:
    QHash<QString, QString> variables;
    QString folder;
    int seconds = 0;
    double draw = 0.5;
    int seededWith = -1;

    QString variable(const QString& name) const override { return variables.value(name); }
    QString programFolder() const override { return folder; }
    int secondsSinceMidnight() const override { return seconds; }
    double random() override { return draw; }
    void seedRandom(int seed) override { seededWith = seed; }
};
