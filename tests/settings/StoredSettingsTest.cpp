/*
 * Checks that settings read from an INI file through QtSettingsStore come back as defaults when
 * the file is damaged, and unchanged when the store itself wrote them. Each case writes raw bytes
 * with IniFile, opens a store on that path and reads it with load. load builds a Desktop over the
 * store, as the app would, and also reads GallerySettings from the store directly. The last three
 * tests cover the number parsing those settings depend on: entered birthday numbers, and whole
 * numbers stored in any spelling.
 */
#include "app/Desktop.h"
#include "app/GallerySettings.h"
#include "platform/QtServices.h"
#include "support/Doubles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace jubrix;
using namespace jubrix::testing;

namespace {

// A settings file with the given raw bytes, read through the real INI store.
struct IniFile {
    // The QTemporaryDir deletes the directory and the file in it when the IniFile is destroyed.
    // dir must be declared before path, because path's initialiser reads it and members are
    // initialised in declaration order.
    QTemporaryDir dir;
    QString path = dir.filePath("Jubrix.conf");

    // Writes the bytes exactly as given, and the QFile closes when the constructor returns, so the
    // store later opens a complete file. An empty array gives an empty file that still exists.
    explicit IniFile(const QByteArray& bytes) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

// The values a freshly built Desktop reports, plus the gallery settings, gathered so each file
// case checks one result.
struct Loaded {
    bool allDisplays, soundMuted;
    QPointF lamp;
    GallerySettings gallery;
};

// The Desktop is built only to read its startup values. The fixture supplies the clock (passed
// twice), the displays, the presentation and the audio, and the last argument is null.
Loaded load(SettingsStore& store) {
    DesktopFixture f;
    Desktop desktop({store, f.time, f.time, f.displays, f.presentation, f.audio, nullptr});
    return {desktop.allDisplays(), desktop.soundMuted(), desktop.lampPosition(),
            GallerySettings::read(store)};
}

} // namespace

// Every damaged file must read as the defaults: both flags false, the lamp at (0.5, 0.61), and a
// GallerySettings equal to a default-constructed one.
TEST(StoredSettings, DamagedFilesReadAsDefaults) {
    // A QByteArray built from a string literal stops at the first zero byte, so the binary case
    // passes its length, 26, explicitly. The serialised byte runs are kept exactly as the store
    // receives them.
    const QByteArray files[] = {
        // wrong types and unknown raw values
        "[General]\nanimationsOnAllDisplays=maybe\nanimationSoundMuted=3\n"
        "hanukkahLampPosition=banana\nmilestoneCurrency=XYZ\nmilestoneCurrency2=usd\n"
        "milestoneRevenueFormat=Crores\nwinnerRevealSeconds=abc\n"
        "milestoneRevenueTextScale=nan\nwinnerFontScale=inf\nwinnerNameFontScale=\n"
        "birthdayBlastNumber=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x12QPointF)\n",
        // numbers out of range or of the wrong shape
        "[General]\nhanukkahLampPosition=1.5, 0.2\n",
        "[General]\nhanukkahLampPosition=0.1, 0.2, 0.3\n",
        "[General]\nhanukkahLampPosition=-0.01, 0.5\n",
        "[General]\nhanukkahLampPosition=0.5\n",
        "[General]\nmilestoneCurrency=usd\nwinnerRevealSeconds=99999999999999999999999\n",
        // truncated in the middle of a key and of a serialised value
        "[General]\nanimationsOnAll",
        "[General]\nhanukkahLampPosition=@Variant(\\0\\0\\0\\t\\0\\0\\0\\x2\\0\\0\\0\\x6\\0",
        // a serialised list whose count asks for gigabytes, and a serialised date
        "[General]\nhanukkahLampPosition=@Variant(\\0\\0\\0\\t\\\xd0\xa3\xcf\xa4\x30\\x2)\n"
        "birthdayBlastNumber=@DateTime(\\0\\0\\0\\x10\\xff\\xff\\xff\\xff)\n",
        // the same list where Qt still reads it: after a carriage return, with its "@" escaped,
        // in quotes, as an element of a list, and across a continued line
        "[General]\ranimationSoundMuted=false\rhanukkahLampPosition=@Variant("
        "\\0\\0\\0\\t\\\xd0\xa3\xcf\xa4\x30\\x2)\r",
        "[General]\nhanukkahLampPosition=\\x40Variant(\\0\\0\\0\\t\\\xd0\xa3\xcf\xa4\x30\\x2)\n",
        "[General]\nhanukkahLampPosition=\"@Variant(\\0\\0\\0\\t\\\xd0\xa3\xcf\xa4\x30\\x2)\"\n",
        "[General]\nhanukkahLampPosition=0.5, @Variant(\\0\\0\\0\\t\\\xd0\xa3\xcf\xa4\x30\\x2)\n",
        "[General]\nhanukkahLampPosition=@Var\\\niant(\\0\\0\\0\\t\\\xd0\xa3\xcf\xa4\x30\\x2)\n",
        // not an INI file at all
        QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe[[[===\n", 26),
        "",
    };
    // Each file gets its own directory and store, so no case can see values left by the one
    // before.
    for (const QByteArray& bytes : files) {
        IniFile file(bytes);
        QtSettingsStore store(file.path);
        const Loaded l = load(store);
        EXPECT_FALSE(l.allDisplays) << bytes.toStdString();
        EXPECT_FALSE(l.soundMuted) << bytes.toStdString();
        // The default lamp point is compared exactly, so a value that was only rounded or clamped
        // would not pass.
        EXPECT_EQ(l.lamp, QPointF(0.5, 0.61)) << bytes.toStdString();
        EXPECT_EQ(l.gallery, GallerySettings{}) << bytes.toStdString();
    }
}

// The inner block ends the first store's life before a second store opens the same path, so what
// is checked is read back from the file. Values are set both through Desktop's setters and as raw
// store keys.
TEST(StoredSettings, ValuesSurviveARoundTripThroughTheFile) {
    IniFile file("");
    {
        QtSettingsStore store(file.path);
        DesktopFixture f;
        Desktop desktop({store, f.time, f.time, f.displays, f.presentation, f.audio, nullptr});
        desktop.setAllDisplays(true);
        desktop.setSoundMuted(true);
        // A y of exactly 1.0 must come back, so the top edge of the lamp's range is accepted,
        // while the damaged cases show that 1.5 and -0.01 are not.
        desktop.setLampPosition({0.25, 1.0});
        store.setValue("milestoneCurrency", "INR");
        store.setValue("milestoneRevenueFormat", "Lakh / Crore");
        store.setValue("milestoneRevenue", "2.5 Lakh");
        store.setValue("winnerRevealSeconds", 4);
        store.setValue("winnerNameFontScale", 1.35);
        store.setValue("birthdayNameScale", 42.0); // beyond any slider: reads as the default
    }
    QtSettingsStore reopened(file.path);
    const Loaded l = load(reopened);
    EXPECT_TRUE(l.allDisplays);
    EXPECT_TRUE(l.soundMuted);
    EXPECT_EQ(l.lamp, QPointF(0.25, 1.0));
    // The raw strings "INR" and "Lakh / Crore" read back as the inr currency and the indian
    // revenue format.
    EXPECT_EQ(l.gallery.currency, RevenueCurrency::inr);
    EXPECT_EQ(l.gallery.revenueFormat, RevenueFormat::indian);
    EXPECT_EQ(l.gallery.winnerRevealSeconds, 4);
    EXPECT_EQ(l.gallery.winnerNameScale, 1.35);
    EXPECT_EQ(l.gallery.birthdayScale, 1.0);
    // enteredRevenue takes the decimal separator. With "." the stored "2.5 Lakh" parses, and its
    // display text gains the rupee sign in front.
    const auto amount = l.gallery.enteredRevenue(u".");
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->displayText(), QStringLiteral("₹2.5 Lakh"));
}

// A plain "after" key follows the captions, so a caption that ran on into the next entry when read
// back would show up there too.
TEST(StoredSettings, TextThatLooksSerialisedIsKept) {
    // Only values Qt would decode as serialised data are dropped when the file is read: captions
    // that merely spell them out, after a comma, with quotes or line breaks, come back as written.
    const QString captions[] = {
        QStringLiteral("@Variant(\\0\\0)"),      QStringLiteral("Team, @Variant(x)"),
        QStringLiteral("\"@DateTime(\")\""),     QStringLiteral("line one\r@Variant(x)"),
        QStringLiteral("ends in a backslash\\"),
    };
    IniFile file("");
    {
        QtSettingsStore store(file.path);
        for (int i = 0; i < int(std::size(captions)); ++i)
            store.setValue(QStringLiteral("caption%1").arg(i), captions[i]);
        store.setValue(QStringLiteral("after"), QStringLiteral("still here"));
    }
    QtSettingsStore reopened(file.path);
    for (int i = 0; i < int(std::size(captions)); ++i)
        EXPECT_EQ(reopened.value(QStringLiteral("caption%1").arg(i)).toString(), captions[i]) << i;
    EXPECT_EQ(reopened.value(QStringLiteral("after")).toString(), QStringLiteral("still here"));
}

// A birthday number must be one to four ASCII digits with a value of at least 1. Leading zeros are
// allowed ("0007" gives 7). A leading space, a letter, a non-ASCII digit, zero, five digits or
// empty text give nothing.
TEST(StoredSettings, EnteredNumberNeedsOneToFourDigits) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"100", 100},         {"9999", 9999},          {"0007", 7},
        {"0", std::nullopt},  {"10000", std::nullopt}, {" 12", std::nullopt},
        {"1a", std::nullopt}, {"", std::nullopt},      {"٣", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        GallerySettings g;
        g.birthdayNumber = QString::fromUtf8(text);
        EXPECT_EQ(g.enteredNumber(SceneID::numberedBirthday), expected) << text;
        // The revenue scene takes no number, so it gives nullopt whatever text is entered.
        EXPECT_EQ(g.enteredNumber(SceneID::revenue), std::nullopt);
    }
    GallerySettings g;
    // With no number entered, the anniversary scene still reports 50.
    EXPECT_EQ(g.enteredNumber(SceneID::anniversary), 50);
}

// integerValue accepts an int, a string of digits, or a double or numeric string with no
// fractional part. A fraction, a string too large even for a double, and a bool give nullopt.
TEST(StoredSettings, WholeNumbersReadAsIntegersWhateverTheirSpelling) {
    MemorySettingsStore s;
    const std::pair<QVariant, std::optional<qint64>> cases[] = {
        {QVariant(3), 3},
        {QVariant(QStringLiteral("4")), 4},
        {QVariant(3.0), 3},
        {QVariant(QStringLiteral("5.0")), 5},
        {QVariant(2.5), std::nullopt},
        {QVariant(QStringLiteral("1e400")), std::nullopt},
        {QVariant(true), std::nullopt},
    };
    for (const auto& [stored, expected] : cases) {
        // One key is reused, so each case overwrites the value stored by the one before.
        s.setValue("k", stored);
        EXPECT_EQ(s.integerValue("k"), expected) << stored.toString().toStdString();
    }
}
