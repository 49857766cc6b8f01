// libFuzzer target of the settings reader: whatever bytes Config.ini holds, reading gives
// a value or the default, and writing the address gives a file from which the address
// reads back while every other value reads as before. scripts/fuzz builds and runs it.
#include "foundation/IniFile.h"

#include <cstdint>
#include <cstdlib>

using namespace planivo;

namespace {

const QString kSection = QStringLiteral("Dados");
const QString kKey = QStringLiteral("IP_Servidor");
const QString kAddress = QStringLiteral("10.0.0.5");

// Values the write must leave alone: another section's, and another key of its own section.
struct Other {
    QString section;
    QString key;
};
const Other kOthers[] = {{QStringLiteral("Outra"), QStringLiteral("B")}, {kSection, QStringLiteral("Outro")}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    ini::valueIn(file, kSection, kKey, QString());
    const QByteArray written = ini::withValue(file, kSection, kKey, kAddress);
    if (ini::valueIn(written, kSection, kKey, QString()) != kAddress)
        std::abort();
    for (const Other& other : kOthers)
        if (ini::valueIn(written, other.section, other.key, QStringLiteral("-"))
            != ini::valueIn(file, other.section, other.key, QStringLiteral("-")))
            std::abort();
    return 0;
}
