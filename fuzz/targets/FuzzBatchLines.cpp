#include "fuzz/targets/FuzzCheck.h"
#include "fuzz/targets/FuzzTargets.h"
#include "platform/BatchScript.h"

using namespace velloran;

namespace {

using Lines = QList<QList<QByteArray>>;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The words written back as a script: every word quoted, which is exact as
// no word can hold a quote, a line feed or a NUL.
QByteArray writeLines(const Lines& lines, const QByteArray& ending)
{
    QByteArray script;
    for (const QList<QByteArray>& words : lines) {
        for (qsizetype i = 0; i < words.size(); ++i)
            script += (i > 0 ? " \"" : "\"") + words[i] + '"';
        script += ending;
    }
    return script;
}

// The characters a line's words are made of, in order: quotes and the blanks
// outside quotes go, everything else stays.
QByteArray wordCharacters(QByteArrayView line)
{
    QByteArray kept;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (quoted || !isBlank(c))
            kept += c;
    }
    return kept;
}

void checkWords(QByteArrayView line)
{
    const QList<QByteArray> words = splitBatchWords(line);
    QByteArray joined;
    for (const QByteArray& word : words) {
        FUZZ_CHECK(!word.contains('"'));
        joined += word;
    }
    FUZZ_CHECK(joined == wordCharacters(line));
    if (!line.contains('"')) {
        // Without quotes the words are the plain blank-separated pieces.
        QList<QByteArray> pieces;
        for (const QByteArray& piece : line.toByteArray().replace('\t', ' ').split(' ')) {
            if (!piece.isEmpty())
                pieces << piece;
        }
        FUZZ_CHECK(words == pieces);
    }
    // Written back quoted, the words read the same.
    FUZZ_CHECK(splitBatchWords(writeLines({words}, {})) == words);
}

void checkScript(QByteArrayView script)
{
    const Lines lines = readBatchLines(script);
    for (const QList<QByteArray>& words : lines) {
        FUZZ_CHECK(!words.isEmpty());
        for (const QByteArray& word : words) {
            FUZZ_CHECK(!word.contains('\n'));
            FUZZ_CHECK(!word.contains('\0'));
            FUZZ_CHECK(!word.contains('"'));
            // A blank or a tab only gets into a word through quotes.
            if (word.contains(' ') || word.contains('\t'))
                FUZZ_CHECK(script.contains('"'));
        }
    }

    // The script ends at its first NUL.
    const qsizetype nul = script.indexOf('\0');
    const QByteArrayView text = nul >= 0 ? script.first(nul) : script;
    FUZZ_CHECK(readBatchLines(text) == lines);

    // Line by line: every line's words, blank lines left out. A CR ends a line
    // only before its LF or at the end of the script.
    Lines expected;
    qsizetype lineCount = 0;
    for (QByteArray line : text.toByteArray().split('\n')) {
        ++lineCount;
        if (line.endsWith('\r'))
            line.chop(1);
        checkWords(line);
        if (const QList<QByteArray> words = splitBatchWords(line); !words.isEmpty())
            expected << words;
    }
    FUZZ_CHECK(lines == expected);
    FUZZ_CHECK(lines.size() <= lineCount);

    // CR LF and LF endings read alike.
    QByteArray withCr;
    for (const QByteArray& line : text.toByteArray().split('\n'))
        withCr += (line.endsWith('\r') ? line : line + '\r') + '\n';
    FUZZ_CHECK(readBatchLines(withCr) == lines);

    // Re-reading what was read is stable, whichever ending is written.
    FUZZ_CHECK(readBatchLines(writeLines(lines, "\r\n")) == lines);
    FUZZ_CHECK(readBatchLines(writeLines(lines, "\n")) == lines);
}

} // namespace

int FuzzBatchLines(const uint8_t* data, size_t size)
{
    checkScript(QByteArrayView(data, static_cast<qsizetype>(size)));
    return 0;
}
