// Runs the fuzz harness over every file in the given seed folders, so that its output checks
// also run in ordinary sanitised builds. Each seed's text is tried under every currency, format
// and separator (its first three bytes replaced), not only the ones its header names.

#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const QDir dir(QString::fromLocal8Bit(argv[i]));
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
                return 1;
            }
            QByteArray bytes = file.readAll();
            if (bytes.size() < 3)
                continue;
            for (char currency = 'a'; currency < 'a' + 15; ++currency)
                for (char format = '0'; format < '3'; ++format)
                    for (char separator = '0'; separator < '4'; ++separator) {
                        bytes[0] = currency;
                        bytes[1] = format;
                        bytes[2] = separator;
                        LLVMFuzzerTestOneInput(
                            reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                            std::size_t(bytes.size()));
                    }
            ++inputs;
        }
    }
    std::printf("replayed %d seeds\n", inputs);
    // An empty or missing seed folder would otherwise pass without checking anything.
    return inputs > 0 ? 0 : 1;
}
