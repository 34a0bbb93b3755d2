// The desktop program's command line: options, the splitting of "-d" names, "-p" positions, and
// the list file that "-d" writes.
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "command_line.h"
#include "scratch.h"

using namespace crv;

using Args = std::vector<std::string>;
using Names = std::vector<std::string>;
// Checks ParseCommandLine and WriteCommandList with Qt data-driven tests, and the metatype
// declaration lets a vector of strings serve as a test column. The option rows show that only the
// first argument's option is acted on. -p accepts 0, 7 and 10, falls back to 5 for 12, -1, text or
// a missing value, and -d sets decrypt only when a name follows. The list-file tests point TMPDIR
// at folders of their own, which cleanup undoes.
Q_DECLARE_METATYPE(Args)

class TestCommandLine : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { saved_tmpdir_ = qgetenv("TMPDIR"); }
  // Each test may point TMPDIR at a folder of its own.
  void cleanup() {
    // qgetenv gives an empty value both when TMPDIR was unset and when it was empty, so either
    // case is put back as unset.
    if (saved_tmpdir_.isEmpty())
      qunsetenv("TMPDIR");
    else
      qputenv("TMPDIR", saved_tmpdir_);
  }

  void Options_data() {
    QTest::addColumn<Args>("args");
    QTest::addColumn<bool>("decrypt");
    QTest::addColumn<int>("speed");
    QTest::newRow("none") << Args{} << false << 5;
    QTest::newRow("-p 12 gives 5") << Args{"-p", "12"} << false << 5;
    QTest::newRow("-p 0 stops") << Args{"-p", "0"} << false << 0;
    QTest::newRow("-p 10") << Args{"-p", "10"} << false << 10;
    QTest::newRow("-p7 joined") << Args{"-p7"} << false << 7;
    QTest::newRow("-p -1 gives 5") << Args{"-p", "-1"} << false << 5;
    QTest::newRow("-p not a number") << Args{"-p", "fast"} << false << 5;
    QTest::newRow("-p without value") << Args{"-p"} << false << 5;
    QTest::newRow("-l has no effect") << Args{"-l"} << false << 5;
    QTest::newRow("only the first option") << Args{"-l", "-p", "3"} << false << 5;
    QTest::newRow("-p first, -d ignored") << Args{"-p", "3", "-d", "a"} << false << 3;
    // A plain argument first means no option is read at all, not even a later -p.
    QTest::newRow("non-option stops") << Args{"file", "-p", "3"} << false << 5;
    QTest::newRow("unknown option stops") << Args{"-x", "-p", "3"} << false << 5;
    QTest::newRow("-d without names") << Args{"-d"} << false << 5;
    QTest::newRow("-d with a name") << Args{"-d", "a.crv98"} << true << 5;
  }
  void Options() {
    QFETCH(Args, args);
    QFETCH(bool, decrypt);
    QFETCH(int, speed);
    CommandLine line = ParseCommandLine(args);
    QCOMPARE(line.decrypt, decrypt);
    QCOMPARE(line.speed, speed);
  }

  void Names_data() {
    QTest::addColumn<Args>("args");
    QTest::addColumn<Args>("names");
    QTest::newRow("shell-split names, one with blanks")
        << Args{"-d", "my file.crv98", "b.crv98"} << Args{"my file.crv98", "b.crv98"};
    QTest::newRow("one word with quotes keeps the blanks")
        << Args{"-d", "\"my  file.crv98\" b.crv98\tc.crv98"}
        << Args{"my  file.crv98", "b.crv98", "c.crv98"};
    // Trace: a, then the quote opens so the blank and b are kept, the next quote closes and c
    // follows, giving "a bc"; the unquoted blank then ends the name and d starts the next.
    QTest::newRow("quote in the middle toggles and is dropped")
        << Args{"-d", "a\" b\"c d"} << Args{"a bc", "d"};
    QTest::newRow("joined to the option")
        << Args{"-d/x/a.crv98 /x/b.crv98"} << Args{"/x/a.crv98", "/x/b.crv98"};
    // An empty pair of quotes yields no name at all rather than an empty one.
    QTest::newRow("empty quotes give no name") << Args{"-d", "\"\"", "a"} << Args{"a"};
  }
  void Names() {
    QFETCH(Args, args);
    QFETCH(Args, names);
    CommandLine line = ParseCommandLine(args);
    QVERIFY(line.decrypt);
    QCOMPARE(line.names, names);
  }

  void ListFileHoldsExistingNames() {
    ScratchDir dir;
    QTemporaryDir tmp;
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    WriteBytes(dir / "a b.crv98", {1});
    WriteBytes(dir / "abs.crv98", {2});
    std::string list;
    // Only the two existing files are listed, each made absolute against the given folder. The
    // missing name and the one holding a newline are left out, yet the call still returns 1.
    QCOMPARE(WriteCommandList({"a b.crv98", "missing.crv98", dir / "abs.crv98", "bad\nname"},
                              dir.path(), &list),
             1);
    QFileInfo info(QString::fromStdString(list));
    // The list goes straight into TMPDIR, compared in canonical form, and its file name starts
    // with cmd.
    QCOMPARE(info.absolutePath(), QDir(tmp.path()).canonicalPath());
    QVERIFY(info.fileName().startsWith(QLatin1String("cmd")));
    std::vector<uint8_t> bytes = ReadBytes(list);
    QCOMPARE(std::string(bytes.begin(), bytes.end()),
             dir / "a b.crv98" + "\n" + dir / "abs.crv98" + "\n");
    struct stat st {};
    QCOMPARE(stat(list.c_str(), &st), 0);
    // The list file allows only owner read and write.
    QCOMPARE(st.st_mode & 0777, 0600u);
  }

  void ListFileOfMissingNamesIsEmpty() {
    ScratchDir dir;
    QTemporaryDir tmp;
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    std::string list;
    // No existing name still succeeds, leaving an empty file rather than none.
    QCOMPARE(WriteCommandList({"none.crv98", "/no/such/file"}, dir.path(), &list), 1);
    QVERIFY(QFileInfo::exists(QString::fromStdString(list)));
    QCOMPARE(ReadBytes(list).size(), size_t(0));
  }

  void ListFileFailsWithoutTemporaryFolder() {
    ScratchDir dir;
    // TMPDIR names a folder that does not exist, so writing the list fails with 0 and leaves the
    // path empty.
    qputenv("TMPDIR", (dir / "gone").c_str());
    std::string list;
    QCOMPARE(WriteCommandList({"a"}, dir.path(), &list), 0);
    QVERIFY(list.empty());
  }

 private:
  QByteArray saved_tmpdir_;
};

// A GUI-less main is enough, since only parsing and files are exercised.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
