/*
 * Checks the batch interpreter in a throwaway folder tree. readBatchLines splits script bytes into
 * lines of words, and runBatchLines and runBatchFile run those lines with a BatchContext made of a
 * working folder and a search path. The velloran-cmd executable is also driven as a separate
 * process. Each test builds a fresh Fixture whose "work" folder is the working folder and whose
 * "tools" folder, put on the search path, holds a recorder program. Because the recorder writes
 * its arguments to ran.txt in the folder it runs in, reading work/ran.txt afterwards shows what
 * ran, with which words and where.
 */
#include "logic/engine/ToolKit.h"
#include "platform/BatchScript.h"
#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace velloran;

using Lines = QList<QStringList>;

namespace {
// Turns the reader's byte words into UTF-8 strings, so a whole result can be compared against a
// Lines table in one QCOMPARE.
Lines asText(const QList<QList<QByteArray>>& lines)
{
    Lines text;
    for (const QList<QByteArray>& words : lines) {
        QStringList line;
        for (const QByteArray& word : words)
            line << QString::fromUtf8(word);
        text << line;
    }
    return text;
}

// Gives one string per recorded argument; SkipEmptyParts drops the empty piece after the final
// newline, so an empty argument would vanish here too.
QStringList lines(const QByteArray& text)
{
    return QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts);
}

// A small program that writes its arguments, one a line, to "ran.txt" in the
// folder it runs in.
constexpr auto kRecorder = "#!/bin/sh\nprintf '%s\\n' \"$@\" > ran.txt\n";

// Writes the file and then sets its permissions to owner read, write and execute only, so the
// program search can run it; returns the file's full path.
QString program(TempTree& tree, const QString& relative, const QByteArray& body)
{
    const QString path = tree.file(relative, body);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Lists every entry, hidden and system ones included, sorted by name, so a stray dot file or other
// leftover would show up in the comparison.
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}
} // namespace

class TestInterpreter final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsLines_data();
    void readsLines();
    void runsEveryLineAndReturnsTheLastCode_data();
    void runsEveryLineAndReturnsTheLastCode();
    void deletesInTheWorkingFolder_data();
    void deletesInTheWorkingFolder();
    void findsProgramsLikeTheWindowsInterpreter_data();
    void findsProgramsLikeTheWindowsInterpreter();
    void passesWordsWithoutAShell();
    void executableRunsScriptInCurrentFolder();

private:
    // A working folder "work", a tools folder on the search path with the recorder.
    struct Fixture
    {
        // Declared before work and tools, so it already exists when their initialisers create
        // folders in it; reordering these members would use it before it is constructed.
        TempTree tree;
        QString work = tree.folder(QStringLiteral("work"));
        QString tools = tree.folder(QStringLiteral("tools"));
        // The recorder goes into tools, which context() puts on the search path, so scripts can
        // call it by its bare name.
        Fixture() { program(tree, QStringLiteral("tools/recorder"), kRecorder); }
        // Builds the search path as extraPath, then tools, then the inherited PATH, separated by
        // colons. An extra folder therefore wins over the recorder's folder, and system programs
        // such as sh and false stay reachable.
        BatchContext context(const QString& extraPath = {}) const
        {
            const QString path = (extraPath.isEmpty() ? QString() : extraPath + u':') + tools +
                                 u':' + qEnvironmentVariable("PATH");
            return {QFile::encodeName(work), QFile::encodeName(path)};
        }
        // The recorder writes with ">", so this holds only the arguments of the last recorder run
        // in the working folder.
        QByteArray ran() const { return tree.read(QStringLiteral("work/ran.txt")); }
    };
};

void TestInterpreter::readsLines_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<Lines>("expected");

    QTest::newRow("CR LF") << QByteArray("a b\r\nc") << Lines{{"a", "b"}, {"c"}};
    QTest::newRow("LF") << QByteArray("a b\nc\n") << Lines{{"a", "b"}, {"c"}};
    QTest::newRow("mixed endings") << QByteArray("a\r\nb\nc\r\n") << Lines{{"a"}, {"b"}, {"c"}};
    // The nine bytes are a, CR, LF, b, NUL, c, CR, LF, d; reading stops at the NUL, so "c" and "d"
    // never become lines.
    QTest::newRow("ends at the first NUL")
        << QByteArray("a\r\nb\0c\r\nd", 9) << Lines{{"a"}, {"b"}};
    QTest::newRow("NUL first") << QByteArray("\0a", 2) << Lines{};
    QTest::newRow("empty") << QByteArray() << Lines{};
    QTest::newRow("blank lines skipped")
        << QByteArray("\r\n\r\na\r\n   \r\n\t\n\nb\r\n") << Lines{{"a"}, {"b"}};
    QTest::newRow("blanks and tabs between words")
        << QByteArray("  a \t  b  ") << Lines{{"a", "b"}};
    QTest::newRow("quoted words kept whole")
        << QByteArray("\"/x y/ogg2mp3.bat\" \"one  two\" three")
        << Lines{{"/x y/ogg2mp3.bat", "one  two", "three"}};
    // Quotes only group and do not end a word, so a"b c"d joins into the single word "ab cd".
    QTest::newRow("quotes inside a word") << QByteArray("a\"b c\"d e") << Lines{{"ab cd", "e"}};
    QTest::newRow("empty quotes are a word") << QByteArray("run \"\" x") << Lines{{"run", "", "x"}};
    // A quote still open at the end of a line closes there, and the next line is read afresh.
    QTest::newRow("unterminated quote")
        << QByteArray("del \"a b\r\nc") << Lines{{"del", "a b"}, {"c"}};
    QTest::newRow("last line ending in CR") << QByteArray("a\r") << Lines{{"a"}};
    // The script shipped with the tool kit must parse to exactly these five commands.
    QTest::newRow("the tool kit's script") << readResource(ToolResource::Script)
                                           << Lines{{"oggdec", "audio.ogg"},
                                                    {"lame", "audio.wav", "audio.mp3"},
                                                    {"del", "audio.nfo"},
                                                    {"del", "audio.ogg"},
                                                    {"del", "audio.wav"}};
}

void TestInterpreter::readsLines()
{
    QFETCH(QByteArray, script);
    QFETCH(Lines, expected);
    QCOMPARE(asText(readBatchLines(script)), expected);
}

void TestInterpreter::runsEveryLineAndReturnsTheLastCode_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("ran");

    // nosuch is not found, false returns 1 and del removes the sentinel, yet every line still
    // runs; the result is the last line's code, the recorder's 0.
    QTest::newRow("failures do not stop the script")
        << QByteArray("nosuch\r\nfalse\r\ndel sentinel\r\nrecorder done") << 0
        << QByteArray("done\n");
    QTest::newRow("last line fails")
        << QByteArray("recorder first\r\nfalse") << 1 << QByteArray("first\n");
    QTest::newRow("last line not found")
        << QByteArray("recorder x\r\nnosuch") << kBatchNotFound << QByteArray("x\n");
    QTest::newRow("exit code passed on") << QByteArray("sh -c \"exit 42\"") << 42 << QByteArray();
    // A child ended by SIGTERM reports 128 plus the signal number: 128 + 15 = 143.
    QTest::newRow("signal death") << QByteArray("sh -c \"kill -TERM $$\"") << 128 + 15
                                  << QByteArray();
    QTest::newRow("missing file deleted is no error")
        << QByteArray("false\r\ndel missing.txt") << 0 << QByteArray();
    // inner names inner.bat in the working folder. The caller's next line still runs after it, and
    // because the recorder overwrites ran.txt only "after" remains.
    QTest::newRow("batch file runs and comes back")
        << QByteArray("inner\r\nrecorder after") << 0 << QByteArray("after\n");
    QTest::newRow("batch file's last code") << QByteArray("inner") << 3 << QByteArray("inner\n");
    // self.bat names itself; the run must still end and come back to the caller's next line.
    QTest::newRow("batch file calling itself ends")
        << QByteArray("self\r\nrecorder after") << 0 << QByteArray("after\n");
}

void TestInterpreter::runsEveryLineAndReturnsTheLastCode()
{
    QFETCH(QByteArray, script);
    QFETCH(int, code);
    QFETCH(QByteArray, ran);

    Fixture f;
    // The sentinel exists in every row so that the "del sentinel" row can show del really removed
    // it.
    f.tree.file(QStringLiteral("work/sentinel"));
    f.tree.file(QStringLiteral("work/inner.bat"), "recorder inner\r\nsh -c \"exit 3\"\r\n");
    f.tree.file(QStringLiteral("work/self.bat"), "self\r\n");
    const QString scriptPath = f.tree.file(QStringLiteral("work/t.bat"), script);

    // The script lies in work and the context makes work the working folder, so relative names in
    // the script resolve there.
    QCOMPARE(runBatchFile(QFile::encodeName(scriptPath), f.context()), code);
    QCOMPARE(f.ran(), ran);
    if (script.contains("del sentinel"))
        QVERIFY(!QFile::exists(f.work + QStringLiteral("/sentinel")));
}

void TestInterpreter::deletesInTheWorkingFolder_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("readOnly");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<int>("code");

    const QStringList keep{QStringLiteral("keep.txt")};
    QTest::newRow("one file") << QStringList{"a.txt", "keep.txt"} << QStringList{}
                              << QByteArray("del a.txt") << keep << 0;
    // A name that does not exist is passed over without making the result non-zero.
    QTest::newRow("several, one missing") << QStringList{"a", "b", "keep.txt"} << QStringList{}
                                          << QByteArray("del a nothere b") << keep << 0;
    QTest::newRow("verb in upper case") << QStringList{"a.txt", "keep.txt"} << QStringList{}
                                        << QByteArray("DEL a.txt") << keep << 0;
    QTest::newRow("quoted name with blanks")
        << QStringList{"a b.txt", "a", "keep.txt"} << QStringList{} << QByteArray("del \"a b.txt\"")
        << QStringList{"a", "keep.txt"} << 0;
    QTest::newRow("name that looks like an option")
        << QStringList{"-rf", "keep.txt"} << QStringList{} << QByteArray("del -rf") << keep << 0;
    // Every shell character is taken literally: only the file with that exact name goes and "x"
    // survives, so nothing was split, expanded or globbed.
    QTest::newRow("shell characters in the name")
        << QStringList{"x;y&z$`w`'|*.txt", "x", "keep.txt"} << QStringList{}
        << QByteArray("del \"x;y&z$`w`'|*.txt\"") << QStringList{"keep.txt", "x"} << 0;
    // ro.txt stays while keep.txt on the same line is still deleted; one refused name makes the
    // result 1 without stopping the rest.
    QTest::newRow("read-only file resists")
        << QStringList{"keep.txt"} << QStringList{"ro.txt"} << QByteArray("del ro.txt keep.txt")
        << QStringList{"ro.txt"} << 1;
    // del with no names at all fails with 1.
    QTest::newRow("nothing to delete")
        << QStringList{"keep.txt"} << QStringList{} << QByteArray("del") << keep << 1;
}

void TestInterpreter::deletesInTheWorkingFolder()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, readOnly);
    QFETCH(QByteArray, line);
    QFETCH(QStringList, remaining);
    QFETCH(int, code);

    Fixture f;
    for (const QString& name : files)
        f.tree.file(QStringLiteral("work/") + name);
    // Owner-read-only permissions are what marks these files read-only for del.
    for (const QString& name : readOnly)
        QFile::setPermissions(f.tree.file(QStringLiteral("work/") + name), QFile::ReadOwner);

    QCOMPARE(runBatchLines(readBatchLines(line), f.context()), code);
    QCOMPARE(namesIn(f.work), remaining);
}

void TestInterpreter::findsProgramsLikeTheWindowsInterpreter_data()
{
    QTest::addColumn<QStringList>("inWorkingFolder");
    QTest::addColumn<QStringList>("onPath");
    QTest::addColumn<QString>("expected");

    QTest::newRow("working folder before the path")
        << QStringList{"tool.exe"} << QStringList{"tool"} << "work/tool.exe";
    QTest::newRow("bare name first")
        << QStringList{"tool.bat", "tool.exe", "tool"} << QStringList{} << "work/tool";
    QTest::newRow(".exe before .com")
        << QStringList{"tool.com", "tool.exe"} << QStringList{} << "work/tool.exe";
    QTest::newRow(".com before .bat")
        << QStringList{"tool.bat", "tool.com"} << QStringList{} << "work/tool.com";
    QTest::newRow("batch file") << QStringList{"tool.bat"} << QStringList{"tool"}
                                << "work/tool.bat";
    QTest::newRow("path when not in the working folder")
        << QStringList{"other.exe"} << QStringList{"tool"} << "path/tool";
    QTest::newRow("path with extension")
        << QStringList{} << QStringList{"tool.exe"} << "path/tool.exe";
    QTest::newRow("a folder is no program")
        << QStringList{"tool.exe/"} << QStringList{"tool"} << "path/tool";
}

void TestInterpreter::findsProgramsLikeTheWindowsInterpreter()
{
    QFETCH(QStringList, inWorkingFolder);
    QFETCH(QStringList, onPath);
    QFETCH(QString, expected);

    Fixture f;
    // A trailing slash makes a folder, a .bat name makes a batch file that calls the recorder, and
    // anything else becomes an executable shell script. Whichever candidate runs leaves its own
    // relative path in work/ran.txt, so the expected string names the winner.
    const auto place = [&f](const QString& relative) {
        if (relative.endsWith(u'/'))
            f.tree.folder(relative);
        else if (relative.endsWith(QStringLiteral(".bat")))
            f.tree.file(relative, "recorder " + relative.toUtf8() + "\r\n");
        else
            program(f.tree, relative, "#!/bin/sh\necho " + relative.toUtf8() + " > ran.txt\n");
    };
    for (const QString& name : inWorkingFolder)
        place(QStringLiteral("work/") + name);
    for (const QString& name : onPath)
        place(QStringLiteral("path/") + name);

    // The path folder goes first on the search path through context(), ahead of tools.
    const QString pathFolder = f.tree.folder(QStringLiteral("path"));
    // A single line holding only the word "tool", so the lookup order alone decides which
    // candidate runs.
    QCOMPARE(runBatchLines({{"tool"}}, f.context(pathFolder)), 0);
    QCOMPARE(f.ran(), expected.toUtf8() + '\n');
}

void TestInterpreter::passesWordsWithoutAShell()
{
    Fixture f;
    f.tree.file(QStringLiteral("work/keep.txt"), "kept");
    // Every metacharacter, variable reference, glob and redirection here must reach the recorder
    // as a literal word.
    const QByteArray line = "recorder \"a b\" ;touch pwned & touch pwned2 | $(touch pwned3) "
                            "`touch pwned4` \"it's\" -rf > out.txt %PATH% $HOME *";

    QCOMPARE(runBatchLines(readBatchLines(line), f.context()), 0);
    QCOMPARE(lines(f.ran()), (QStringList{"a b", ";touch", "pwned", "&", "touch", "pwned2", "|",
                                          "$(touch", "pwned3)", "`touch", "pwned4`", "it's", "-rf",
                                          ">", "out.txt", "%PATH%", "$HOME", "*"}));
    // Only ran.txt is new: no pwned files and no out.txt appeared, so nothing interpreted the line
    // as shell syntax.
    QCOMPARE(namesIn(f.work), (QStringList{"keep.txt", "ran.txt"}));
    QCOMPARE(f.tree.read(QStringLiteral("work/keep.txt")), QByteArray("kept"));
}

void TestInterpreter::executableRunsScriptInCurrentFolder()
{
    TempTree tree;
    tree.file(QStringLiteral("gone.txt"));
    // The 33 bytes are the two lines joined by CR LF, then a NUL, then "junk"; the NUL ends the
    // script before junk.
    tree.file(QStringLiteral("t.bat"), QByteArray("del gone.txt\r\nsh -c \"exit 5\"\0junk", 33));

    QProcess interpreter;
    interpreter.setWorkingDirectory(tree.root());
    interpreter.start(QStringLiteral(VELLORAN_BIN_DIR "/velloran-cmd"), {QStringLiteral("t.bat")});
    QVERIFY(interpreter.waitForFinished());
    QCOMPARE(interpreter.exitStatus(), QProcess::NormalExit);
    // The last line's code, sh exiting with 5, becomes the interpreter's own exit code.
    QCOMPARE(interpreter.exitCode(), 5);
    QVERIFY(!QFile::exists(tree.path(QStringLiteral("gone.txt"))));

    // Started without a script argument, the interpreter must exit with a non-zero code.
    interpreter.start(QStringLiteral(VELLORAN_BIN_DIR "/velloran-cmd"), {});
    QVERIFY(interpreter.waitForFinished());
    QVERIFY(interpreter.exitCode() != 0);
}

QTEST_GUILESS_MAIN(TestInterpreter)
#include "tst_interpreter.moc"
