/*
 * Reads the real process environment, program folder and clock, and draws numbers from its own
 * generator, whose state lives in m_seed.
 */
#include "platform/Environment.h"

#include <QCoreApplication>
#include <QTime>

#include <cstdlib>

QString SystemEnvironment::variable(const QString& name) const
{
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

QString SystemEnvironment::programFolder() const
{
    return QCoreApplication::applicationDirPath();
}

int SystemEnvironment::secondsSinceMidnight() const
{
    return QTime::currentTime().msecsSinceStartOfDay() / 1000;
}

double SystemEnvironment::random()
{
    // A small linear congruential generator, seeded like the design's clock seed.
    m_seed = m_seed * 1103515245u + 12345u;
    // Bits 8 to 31 of the state, divided by 2^24, give a value from 0 up to but not including 1.
    return ((m_seed >> 8) & 0xFFFFFF) / double(0x1000000);
}

void SystemEnvironment::seedRandom(int seed)
{
    m_seed = static_cast<unsigned>(seed);
}
