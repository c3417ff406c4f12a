/*
 * Collects what a run reports through the add calls into separate lists, then closingMessage turns
 * them into one text: "Done.", then a section each for failures, renamed results, partly tagged
 * results, short results and long results, in that order. A section appears only when its list has
 * entries. No call here touches files; every string comes from the callers and RunMessages.
 */
#include "logic/engine/RunReport.h"

#include "logic/engine/RunMessages.h"
#include "logic/fsutil/PathFunctions.h"

#include <type_traits>

using namespace velloran;

namespace velloran {
namespace {
// Caps the lines of every list appendList prints, not only the failures: a list of 13 shows 10
// lines and then "and 3 more".
constexpr int kListedFailures = 10;
// Caps the lost values listed under one partly tagged file, apart from the list cap above.
constexpr int kListedLostTags = 5;
} // namespace

void RunReport::addFailure(const QString& item, ItemFailure reason, const QString& folder)
{
    m_failures.append({item, reason, folder});
}

void RunReport::addSaved(const QString& source, const QString& destination, const QString& savedAs)
{
    // A result saved under the name it was meant to have needs no mention.
    if (savedAs != destination)
        m_renamed.append({source, savedAs});
}

void RunReport::addPartlyTagged(const QString& source, const QStringList& lost)
{
    m_partlyTagged.append({source, lost});
}

void RunReport::addDoubtful(const QString& source, double resultSeconds, double sourceSeconds,
                            const QString& savedAs, const QString& earlier)
{
    (resultSeconds < sourceSeconds ? m_short : m_long)
        .append({source, resultSeconds, sourceSeconds, savedAs, earlier});
}

namespace {
// A name as one visible line: control characters, a line break among them,
// are shown as escapes.
QString visible(const QString& name)
{
    QString shown;
    shown.reserve(name.size());
    for (const QChar c : name) {
        const char16_t code = c.unicode();
        // Named escapes for the three common breaks; other C0 controls, DEL and the C1 range
        // become "\x" with two hex digits, so 0x1B shows as "\x1b".
        if (code == u'\n')
            shown += QLatin1String("\\n");
        else if (code == u'\t')
            shown += QLatin1String("\\t");
        else if (code == u'\r')
            shown += QLatin1String("\\r");
        else if (code < 0x20 || (code >= 0x7f && code < 0xa0))
            shown += QStringLiteral("\\x%1").arg(int(code), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

// A heading and at most kListedFailures lines of a list, then how many more.
// `line` must return a QString, not a string builder over its temporaries.
template <typename Entry, typename Line>
void appendList(QString& text, const QString& heading, const QList<Entry>& entries, Line line)
{
    // Concatenating a string builder that refers to temporaries inside line() would read them
    // after they are destroyed, so anything but a QString is rejected at compile time.
    static_assert(std::is_same_v<std::invoke_result_t<Line, const Entry&>, QString>);
    if (entries.isEmpty())
        return;
    // The blank line sets each section apart from "Done." and from the section before it.
    text += QStringLiteral("\n\n") + heading;
    for (qsizetype k = 0; k < entries.size() && k < kListedFailures; ++k)
        text += u'\n' + line(entries[k]);
    if (entries.size() > kListedFailures)
        text += QStringLiteral("\nand %1 more").arg(entries.size() - kListedFailures);
}
} // namespace

QString RunReport::closingMessage(int itemCount) const
{
    QString text = QLatin1String(RunMessage::Done);
    appendList(text,
               QString::fromLatin1(RunMessage::FailedHeading).arg(m_failures.size()).arg(itemCount),
               m_failures, [](const Failure& failure) -> QString {
                   // The folder is passed on so that describe can name it in the reason.
                   return visible(failure.item) + QStringLiteral(": ") +
                          describe(failure.reason, failure.folder);
               });
    appendList(text, QLatin1String(RunMessage::RenamedHeading), m_renamed,
               [](const Renamed& renamed) -> QString {
                   return visible(renamed.source) + QStringLiteral(" → ") +
                          visible(renamed.savedAs);
               });
    appendList(
        text, QLatin1String(RunMessage::PartlyTaggedHeading), m_partlyTagged,
        [](const PartlyTagged& result) -> QString {
            // One lost value on the file's line, more under it.
            QString lines = visible(result.source);
            // A single lost value stays on the file's own line. With several, the name gets a
            // colon and each value goes on an indented line below. With none, only the name is
            // shown.
            if (result.lost.size() == 1)
                return lines + QStringLiteral(": ") + visible(result.lost.first());
            if (!result.lost.isEmpty())
                lines += u':';
            for (qsizetype k = 0; k < result.lost.size() && k < kListedLostTags; ++k)
                lines += QStringLiteral("\n    ") + visible(result.lost[k]);
            if (result.lost.size() > kListedLostTags)
                lines +=
                    QStringLiteral("\n    and %1 more").arg(result.lost.size() - kListedLostTags);
            return lines;
        });
    // Shared by the short and long lists, which both use ShortLine's wording.
    const auto doubtfulLine = [](const Doubtful& result) -> QString {
        // Tenths, unless they hide the difference.
        const int digits = QString::number(result.resultSeconds, 'f', 1) ==
                                   QString::number(result.sourceSeconds, 'f', 1)
                               ? 2
                               : 1;
        const QString held = QString::number(result.resultSeconds, 'f', digits);
        const QString promised = QString::number(result.sourceSeconds, 'f', digits);
        // Only the file names of savedAs and earlier are shown; their folders match the
        // destination the user chose.
        return visible(result.source) + QStringLiteral(": ") +
               (result.earlier.isEmpty()
                    ? QString::fromLatin1(RunMessage::ShortLine).arg(held, promised)
                    : QString::fromLatin1(RunMessage::BesideEarlierLine)
                          .arg(visible(GetFileName(result.savedAs)), held, promised,
                               visible(GetFileName(result.earlier))));
    };
    appendList(text, QLatin1String(RunMessage::ShortHeading), m_short, doubtfulLine);
    appendList(text, QLatin1String(RunMessage::LongHeading), m_long, doubtfulLine);
    return text;
}
} // namespace velloran
