/*
 * Tests ini::readValue and ini::writeValue on files in temporary directories, and the LeIni and
 * GravaIni wrappers on Config.ini beside the executable. Read cases check matching of sections and
 * keys across letter case and blanks, quote stripping, the default, and code-page decoding. Write
 * cases compare whole files byte for byte, showing that only the key's line changes and that no
 * other file is left behind. unicodeFile builds byte-order-marked files, so tests can check that a
 * write keeps a file's encoding.
 */
#include "foundation/Error.h"
#include "foundation/IniFile.h"
#include "foundation/Settings.h"
#include "support/FileBytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace planivo;

namespace {

// A settings file as the platform writes it in a Unicode encoding: its byte-order mark,
// then the text.
enum class Unicode { Utf16Le, Utf16Be, Utf8 };

// QString iterates UTF-16 code units, so characters outside the Basic Multilingual Plane are
// written as their surrogate pair. Little-endian puts each unit's low byte first.
QByteArray unicodeFile(Unicode encoding, const QString& text)
{
    if (encoding == Unicode::Utf8)
        return "\xEF\xBB\xBF" + text.toUtf8();
    const bool little = encoding == Unicode::Utf16Le;
    QByteArray out = little ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    for (QChar c : text) {
        const char low = char(c.unicode() & 0xFF), high = char(c.unicode() >> 8);
        out.append(little ? low : high);
        out.append(little ? high : low);
    }
    return out;
}

// The marker string makes a call that did not throw fail as an ordinary message mismatch.
QString errorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Error& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(IniFile, ReadsTheValueOfTheFirstMatchingKeyOrTheDefault)
{
    struct Case { const char* name; QByteArray file; QString expected; };
    const QByteArray longValue(3000, 'a');
    // The key in a later section is not found under Dados, so the default comes back. Quotes are
    // stripped only when they pair. An empty value returns empty text, not the default. Lines
    // starting with a semicolon are skipped. A byte that is not UTF-8 is read through the code
    // page, and values are cut to 2047 characters.
    const Case cases[] = {
        {"missing file", QByteArray(), "dflt"},
        {"missing section", "[Outra]\r\nIP_Servidor=1\r\n", "dflt"},
        {"missing key", "[Dados]\r\nOutra=1\r\n[Depois]\r\nIP_Servidor=2\r\n", "dflt"},
        {"other letter case", "[DADOS]\r\nip_servidor=10.0.0.1\r\n", "10.0.0.1"},
        {"blanks around names and value", "  [ Dados ]  \r\n\t IP_Servidor  =  10.0.0.1 \t\r\n", "10.0.0.1"},
        {"double quotes", "[Dados]\r\nIP_Servidor= \"a b\" \r\n", "a b"},
        {"single quotes", "[Dados]\r\nIP_Servidor='a b'\r\n", "a b"},
        {"unpaired quotes kept", "[Dados]\r\nIP_Servidor=\"a b'\r\n", "\"a b'"},
        {"after the first equals sign", "[Dados]\r\nIP_Servidor=a=b\r\n", "a=b"},
        {"empty value is no default", "[Dados]\r\nIP_Servidor=\r\n", ""},
        {"comment skipped, LF lines, no final newline",
         "[Dados]\n;IP_Servidor=old\nIP_Servidor=new", "new"},
        {"Windows-1252 bytes", "[Dados]\r\nIP_Servidor=S\xe3o\r\n", QString::fromUtf16(u"S\u00E3o")},
        {"cut to 2047 characters", "[Dados]\r\nIP_Servidor=" + longValue + "\r\n", QString(2047, u'a')},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("Config.ini");
        // A null array means no file is written, which differs from an empty file.
        if (!c.file.isNull())
            put(path, c.file);
        EXPECT_EQ(ini::readValue(path, "Dados", "IP_Servidor", "dflt"), c.expected) << c.name;
    }
}

TEST(IniFile, WriteChangesOnlyTheKeyLineOrAddsOne)
{
    struct Case { const char* name; QByteArray before; QByteArray after; };
    // A missing file is created with CR LF. On replace, the key's leading blanks, its letter case,
    // the trailing tab and every other line's ending stay, and quotes are not kept. A new key goes
    // after the section's last key line, before comments and blanks. A final line without a
    // newline first gets CR LF. A missing section is appended at the end.
    const Case cases[] = {
        {"missing file is created in Windows-1252 with CR LF", QByteArray(),
         "[Dados]\r\nIP_Servidor=S\xe3o\r\n"},
        {"value replaced, every other byte kept",
         "; cabe\xe7\x61lho\r\n[Outra]\nIP_Servidor=x\r\n\r\n[dados]\r\n  ip_servidor = 'old'\t\r\nZ=2\n[Fim]\r\nW=3",
         "; cabe\xe7\x61lho\r\n[Outra]\nIP_Servidor=x\r\n\r\n[dados]\r\n  ip_servidor = S\xe3o\t\r\nZ=2\n[Fim]\r\nW=3"},
        {"key added after the section's last key",
         "[Dados]\r\nA=1\n; nota\r\n\r\n[Outra]\r\nB=2\r\n",
         "[Dados]\r\nA=1\nIP_Servidor=S\xe3o\r\n; nota\r\n\r\n[Outra]\r\nB=2\r\n"},
        {"key added to a last line without newline", "[Dados]",
         "[Dados]\r\nIP_Servidor=S\xe3o\r\n"},
        {"section added at the end", "[Outra]\nB=2\n\x01",
         "[Outra]\nB=2\n\x01\r\n[Dados]\r\nIP_Servidor=S\xe3o\r\n"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("Config.ini");
        if (!c.before.isNull())
            put(path, c.before);
        ini::writeValue(path, "Dados", "IP_Servidor", QString::fromUtf16(u"S\u00E3o"));
        EXPECT_EQ(bytesOf(path), c.after) << c.name;
        // Hidden entries are listed too, so any leftover temporary file would fail this check.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Config.ini"}) << c.name;
    }
}

TEST(IniFile, UnicodeFilesAreReadAndKeepTheirEncoding)
{
    const QString before = QString::fromUtf16(u"[Outra]\r\nB=\u00E7\r\n[Dados]\r\nIP_Servidor=old\r\n");
    const QString value = QString::fromUtf16(u"S\u00E3o \u4E2D \U0001F600");
    const QString after = QString(before).replace("=old", "=" + value);
    for (Unicode encoding : {Unicode::Utf16Le, Unicode::Utf16Be, Unicode::Utf8}) {
        SCOPED_TRACE(int(encoding));
        QTemporaryDir dir;
        const QString path = dir.filePath("Config.ini");
        put(path, unicodeFile(encoding, before));
        // Reading works through each mark, and later writes, including a new section with a value
        // outside the Basic Multilingual Plane, come back in the same encoding with CR LF.
        EXPECT_EQ(ini::readValue(path, "Dados", "IP_Servidor", ""), "old");
        EXPECT_EQ(ini::readValue(path, "Outra", "B", ""), QString::fromUtf16(u"\u00E7"));

        ini::writeValue(path, "Dados", "IP_Servidor", value);
        EXPECT_EQ(bytesOf(path), unicodeFile(encoding, after));
        EXPECT_EQ(ini::readValue(path, "Dados", "IP_Servidor", ""), value);
        ini::writeValue(path, "Nova", "K", QString::fromUtf16(u"\u00E9"));
        EXPECT_EQ(bytesOf(path), unicodeFile(encoding, after + QString::fromUtf16(u"[Nova]\r\nK=\u00E9\r\n")));
    }
}

TEST(IniFile, BytesOutsideUtf8AfterItsMarkAreKeptAsTheyWere)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Config.ini");
    // The file has a UTF-8 mark but also a byte that is not valid UTF-8. That byte still reads
    // through the code page, and the write keeps it untouched.
    put(path, "\xEF\xBB\xBF[Outra]\r\nB=\xE7\r\n[Dados]\r\nIP_Servidor=\xC3\xA9\r\n");
    EXPECT_EQ(ini::readValue(path, "Outra", "B", ""), QString::fromUtf16(u"\u00E7"));
    ini::writeValue(path, "Dados", "IP_Servidor", "10.0.0.5");
    EXPECT_EQ(bytesOf(path), "\xEF\xBB\xBF[Outra]\r\nB=\xE7\r\n[Dados]\r\nIP_Servidor=10.0.0.5\r\n");
}

TEST(IniFile, FailedWriteNamesTheFile)
{
    QTemporaryDir dir;
    const QString missingDir = dir.filePath("nao_existe/Config.ini");
    // A missing parent directory fails with a message naming the path.
    EXPECT_EQ(errorOf([&] { ini::writeValue(missingDir, "Dados", "K", "v"); }),
              "Unable to write to " + missingDir);

    // A directory where the file should be: the rename over it is refused.
    const QString isDir = dir.filePath("Config.ini");
    ASSERT_TRUE(QDir(dir.path()).mkdir("Config.ini"));
    EXPECT_EQ(errorOf([&] { ini::writeValue(isDir, "Dados", "K", "v"); }), "Unable to write to " + isDir);
    // Reading a directory in place of the file returns the default.
    EXPECT_EQ(ini::readValue(isDir, "Dados", "K", "dflt"), "dflt");
}

TEST(IniFile, ReadOnlyDirectoryRefusesTheWriteAndKeepsTheFile)
{
    QTemporaryDir readOnly;
    const QString path = readOnly.filePath("Config.ini");
    put(path, "[Dados]\r\nK=old\r\n");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    ASSERT_TRUE(QFile::setPermissions(readOnly.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Root, and anybody on Windows, where a directory's read-only mark does not stop new
    // files, can still write there.
    if (QFile probe(readOnly.filePath("probe")); probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        QFile::setPermissions(readOnly.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP() << "this user writes into read-only directories";
    }
    EXPECT_EQ(errorOf([&] { ini::writeValue(path, "Dados", "K", "new"); }), "Unable to write to " + path);
    // Write permission is restored before the check, so the file can be compared and the directory
    // removed afterwards.
    QFile::setPermissions(readOnly.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(bytesOf(path), "[Dados]\r\nK=old\r\n");
}

// LeIni and GravaIni use Config.ini beside this test binary, whatever the working directory.
TEST(Settings, UseTheExecutablesDirectoryAndPassThrough8Bits)
{
    // The expected path uses native separators with a trailing separator.
    const QString exeDir = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + '/');
    ASSERT_EQ(ObterDiretorioDoExecutavel(), exeDir);
    const QString path = exeDir + "Config.ini";
    QFile::remove(path);

    QTemporaryDir elsewhere;
    const QString oldCwd = QDir::currentPath();
    // Moving the working directory away shows that the wrappers ignore it.
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));

    // Without a file, an empty default gives an empty byte array.
    EXPECT_EQ(LeIni("", "IP_Servidor"), QByteArray());
    GravaIni("10.0.0.5", "IP_Servidor");
    EXPECT_EQ(bytesOf(path), "[Dados]\r\nIP_Servidor=10.0.0.5\r\n");
    EXPECT_FALSE(QFile::exists(elsewhere.filePath("Config.ini")));
    // The key lookup ignores letter case here too.
    EXPECT_EQ(LeIni("", "ip_servidor"), "10.0.0.5");

    // A character the code page lacks comes back altered, even from a UTF-16 file.
    put(path, unicodeFile(Unicode::Utf16Le, QString::fromUtf16(u"[Dados]\r\nIP_Servidor=\u0100rvore\u4E2D\u00E3\r\n")));
    // The wrapper returns 8-bit text. Characters missing from the code page come back altered, as
    // the expected bytes show, even though the file is UTF-16.
    EXPECT_EQ(LeIni("", "IP_Servidor"), "Arvore?\xe3");

    // Restoring the working directory and removing the file leaves later tests and runs to start
    // without it.
    QDir::setCurrent(oldCwd);
    QFile::remove(path);
}
